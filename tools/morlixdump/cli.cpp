// The command line of morlixdump.
#include <cstdio>
#include <cstring>
#include <new>
#include <ostream>

#include "datafile/file_bytes.h"
#include "dump.h"
#include "frontend/symbol_file.h"

namespace morlix::dump {

namespace {

// Parses the command line, reads one data file and prints either a dump or a verdict on its
// structure. run wraps run_command and turns exhausted memory into an exit status. run_command
// settles the options before it touches the file, then either passes the raw bytes to
// check_data_file or has read_data_file build a model for the text or JSON rendering. The text
// rendering also asks names_for for the source names of a matching symbol file. Output goes to the
// streams passed in, which is how morlix dump shares this code.
constexpr int kExitOk = 0;
constexpr int kExitBadFile = 1;  // unreadable, not a data file, or (with --check) unsound
constexpr int kExitUsage = 2;

// --help writes this text as it stands and help_text copies it. Nothing ties it to the parser, so
// a change to an option in run_command needs the same change here by hand.
constexpr std::string_view kHelp = R"help(NAME
    morlixdump - show and check a morlix data file

SYNOPSIS
    morlixdump [--section NAME]... [--json] FILE.dat
    morlixdump --check [--json] FILE.dat
    morlixdump --help | --version

DESCRIPTION
    morlixdump reads a data file written by morlixc and prints what it holds:
    the header, the vocabulary, the objects, the actions (functions and
    methods included), the variables, the handlers, the strings of the text
    area and a disassembly of the code space.

    Every offset in the file is checked before it is followed and every list
    walk stops at a node it has already visited, so a truncated, corrupted or
    hostile file is reported, never followed. A file that cannot be read
    whole is refused with the first inconsistency found, and a file longer
    than any data file can be (33619455 bytes) without being read.

    What a hostile file shares many times over, and a compiled file never
    does, is shown once and referred to after, so that the output stays in
    proportion to the file: a word-table entry naming the dictionary entry
    of an earlier one, an object record shared with an earlier object or
    overlapping its pairs, a list that runs into the nodes of a list shown
    before, a routine start shared by several records. A word reference names at most 16 of its
    word's spellings.

OPTIONS
    --section NAME
        Print only the named section; may be given more than once, and NAME
        may be a comma-separated list. The sections, in the order printed:
        header, vocabulary, objects, actions, variables, handlers, strings,
        code. Without --section all of them are printed.

    --json
        Print the same model as one JSON object (see JSON below). With
        --check, print the verdict as JSON.

    --no-symbols
        Do not read the symbol file. Without this option, a symbol file
        beside the data file (FILE.sym for FILE.dat, written by morlix
        build with these very bytes) gives the text dump the source's names
        beside the numbers of objects, actions, properties, variables and
        routines, each string's place in the source, the text of each
        string the code loads, and the source line of each stretch of code.

    --check
        Verify the structural invariants of the format instead of printing
        the file. Prints one line per violation, "FILE: message", or
        "FILE: sound" when there is none. The invariants: the file's length
        is image_block x 512 + image_size; text_block is 1; format_version is
        102; the table offsets agree with the tables' counts; every offset in
        a table or record lies inside its space; no list loops; strings and
        spellings are terminated; the word table is in key order (spellings
        as unsigned bytes, a prefix first); word numbers and word types are
        in range; the rest of block 0 and the closing pad of the text area
        are raw zeros; the save area fields match the variable table and the
        records; variables start at 0; every code offset (actions, functions,
        methods, handlers, jumps) lies inside the code space at the start of
        an instruction; every byte decodes as an instruction that does not
        run off the end of the code space.

    --help
        Print this text.

    --version
        Print the program's name and version.

TEXT OUTPUT
    Each section begins with a line "== name ==". Numbers and offsets are
    decimal; data offsets count from the first byte of the data space, code
    offsets from the first byte of the code space, image offsets from the
    first byte of the image. A word is shown by its spellings, synonyms
    joined by "/"; lists are shown in the order the file stores them (the
    compiler pushes nouns, adjectives, verb phrases and prepositions in
    front, so they appear last-declared first). A verb phrase of several
    words is shown in parentheses, "(pick up)".

    The file does not tell a class property from a method, nor a function
    from an action without verbs, prepositions or flags. A class property
    is shown as a method when its value names such a routine record that was
    built while its object was compiled, that is, between the previous
    object record and its own in the data space; other such routine records
    are shown as functions.

    An action's flags are shown per command part: "required" when the
    required bit is set, "optional" when only the optional bit is set,
    "forbidden" when neither is; "required+optional" when both are set. The
    raw flag bytes follow.

    A list that runs into a list shown before ends with where it joins it:
    "lamp, then as object 3 nouns from its word 2 (4 in all)". An object
    whose record an earlier object has is shown as "the same record as
    object N"; property pairs that overlapping records showed before are
    named by where they lie, "pairs 3..40 at data offsets 120..271, shown
    before". A word of more than 16 spellings is named by the first 16
    and its count, "a/b/.../p/... (40 spellings)", and lists them all once
    in the vocabulary, at its first entry; a word-table entry naming the
    dictionary entry of an earlier one says so instead of listing synonyms.

    The disassembly sweeps the code space from offset 1. A line naming a
    routine (an action, a function, a method or a handler) precedes its
    first instruction. A routine's code runs up to the next routine; past
    its last RETURN, a PUSH or RESERVE_TEMPORARIES that no record names
    opens a body that nothing reaches (a handler given twice leaves its
    first body so), shown under "(unreferenced code)". A
    ">" marks an instruction that a jump lands on; "-> N" gives a jump's
    target.

JSON
    One object; keys always appear in this order, and a key is only ever
    added, never renamed or dropped, within one "morlixdump" version.
    Sections not selected with --section are left out.

    "morlixdump": 1                 the version of this shape
    "file_size": bytes
    "header": { every header field by its name: "image_size", "magic",
        "format_version", "adventure_name", "adventure_version",
        "word_table_offset", "word_type_table_offset", "object_table_offset",
        "action_table_offset", "variable_table_offset", "data_space_offset",
        "code_space_offset", "image_block", "text_block", "init_code",
        "update_code", "before_code", "after_code", "error_code",
        "save_area_offset", "save_area_size" }
    "vocabulary": {
        "entries": [ {"spelling", "word", "type", "entry"} ]   word table order;
                                              "entry" is the data offset
        "words": [ {"word", "type", "type_number", "spellings": [...]} ] }
    "objects": [ {"object", "defined", "record", "class",
        "nouns": [WORD], "adjectives": [WORD],
        "properties": [ {"property", "kind", "value"} ]} ]
        kind is "property", "class-property" or "method"; a method's value
        is its routine's action number
    "actions": [ {"action", "kind", "record", "code",
        "verb_phrases": [[WORD]], "prepositions": [WORD],
        "required_flags", "optional_flags",
        "actor", "direct_object", "indirect_object",
        "method_object", "method_property"} ]
        kind is "action", "function", "method" or "none" (no record);
        the three modes are "required", "optional", "forbidden" or
        "required+optional"; method_object and method_property are 0
        except for a method
    "variables": [ {"variable", "name", "value"} ]   name is "" except for
        the predefined $actor .. $ocount
    "handlers": {"init", "update", "before", "after", "error"}   code
        offsets, 0 for none
    "strings": {"units", "pad_units", "list": [ {"unit", "text"} ]}   units
        is the text area's size, its closing pad included; "unit" is a
        string's unit offset, the value code uses for it
    "code": {"size", "routines": [ {"start", "label"} ],
        "instructions": [ {"offset", "bytes": [...], "mnemonic", "operand",
        "jump", "jump_target", "truncated", "routine"} ]}
        mnemonic is null for a byte that is no opcode; operand is the
        operand's value (signed for LOAD_LITERAL), the value folded into
        the short forms (LOAD_SMALL 5), a jump's target offset, or null;
        routine is the label of the routine the offset belongs to, or null

    WORD is {"word": number, "spellings": [...]}, with at most 16
    spellings ("vocabulary"."words" has them all). A list that runs into a
    list shown before ends with {"joins": NAME, "at": INDEX, "length": N}:
    the name of that list ("object 3 nouns", "action 2 verb phrases"), the
    0-based index of the node where they meet, and this list's length; an
    object whose record an earlier object has gives its properties as
    [{"joins": "object N properties", "at": 0, "length": N}], and a run
    of pairs shown before with an overlapping record is one element
    {"shown_at": DATA_OFFSET, "pairs": N}. For a
    routine start several records share, an instruction's "routine" names
    the first of them; its "label" in "routines" names them all. Numbers
    are plain JSON numbers (values signed 16-bit, offsets unsigned). Text
    is JSON strings; a byte outside printable ASCII is written \u00XX with
    its value.

    With --check --json: {"morlixdump": 1, "sound": bool,
    "violations": [messages]}.

EXIT STATUS
    0   the file was shown, or --check found it sound
    1   the file cannot be opened or read, is not a data file (also when it
        is longer than any data file), cannot be read whole (the first
        inconsistency is printed), or --check found violations; or memory
        ran out ("morlixdump: out of memory"), or standard output could not
        be written ("morlixdump: error writing to standard output: ...")
    2   the command line is wrong

EXAMPLES
    morlixdump lighthouse.dat
    morlixdump --section vocabulary --section objects lighthouse.dat
    morlixdump --json --section code lighthouse.dat
    morlixdump --check lighthouse.dat
)help";

}  // namespace

// The position in kSectionNames is the enumerator's value, so the array and the enum must keep the
// same order: "objects" is found at index 2, which is kObjects. The match is exact, so "Objects"
// and an empty name give no section.
std::optional<Section> section_by_name(std::string_view name) {
  for (size_t i = 0; i < kSectionCount; ++i)
    if (kSectionNames[i] == name) return static_cast<Section>(i);
  return std::nullopt;
}

// Sets one bit for each index below kSectionCount; with eight sections that is bits 0 to 7, the
// value 255.
SectionSet SectionSet::all() {
  SectionSet set;
  for (size_t i = 0; i < kSectionCount; ++i)
    set.add(static_cast<Section>(i));
  return set;
}

std::string help_text() {
  return std::string(kHelp);
}

namespace {

// The arguments are handled from left to right and the first one that settles the outcome ends the
// run. "--help --bogus" therefore prints the help with status 0, while "--bogus --help" is a usage
// error.
int run_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Stays empty unless --section is given. The --check test further down relies on that, and the
  // renderers get the empty set as it is, not one filled by SectionSet::all().
  SectionSet sections;
  bool json = false;
  bool check = false;
  bool symbols = true;
  std::vector<std::string> files;
  // Returns the usage status as well as printing, so that a caller can report and leave in one
  // return statement.
  auto usage = [&](const std::string& message) {
    err << "morlixdump: " << message << "\nTry 'morlixdump --help'.\n";
    return kExitUsage;
  };
  // Splits a comma-separated list and adds each name to the set. An empty piece is an unknown
  // name, so "header," fails on what follows the comma. Names before the bad one are already in
  // the set by then, which does no harm because the caller ends the run on false.
  auto add_sections = [&](const std::string& list) {
    size_t start = 0;
    for (;;) {
      const size_t comma = list.find(',', start);
      // For "header,code" the first comma is at 6, giving "header", and start moves to 7. The next
      // search finds none; npos - start is then a huge count, which substr cuts to the end of the
      // string, giving "code".
      const std::string name = list.substr(start, comma - start);
      const std::optional<Section> section = section_by_name(name);
      if (!section) return false;
      sections.add(*section);
      if (comma == std::string::npos) return true;
      start = comma + 1;
    }
  };
  // Used only in messages; it repeats kSectionNames by hand, so a new section has to be added in
  // both.
  const std::string kSectionList =
      "header, vocabulary, objects, actions, variables, handlers, strings, code";

  bool options_done = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" and an empty argument count as file names here, not as options. After "--"
    // everything does, which lets a file whose name starts with a dash be given.
    if (options_done || arg.empty() || arg[0] != '-' || arg == "-") {
      files.push_back(arg);
    } else if (arg == "--") {
      options_done = true;
    } else if (arg == "--help" || arg == "-h") {
      out << kHelp;
      return kExitOk;
    } else if (arg == "--version") {
      out << "morlixdump version 1.2\n";
      return kExitOk;
    } else if (arg == "--json") {
      json = true;
    } else if (arg == "--check") {
      check = true;
    } else if (arg == "--no-symbols") {
      symbols = false;
    } else if (arg == "--section" || arg.rfind("--section=", 0) == 0) {
      // Both spellings end up in list: "--section NAME" takes the next argument, whatever it looks
      // like, and "--section=NAME" carries its own. Repeated options add to the same set, and
      // naming a section twice changes nothing.
      std::string list;
      if (arg == "--section") {
        if (i + 1 == args.size())
          return usage("--section needs a section name (" + kSectionList + ")");
        // Moving i on keeps the loop from reading the value again as a file name or an option. The
        // test above makes sure there is a next argument.
        list = args[++i];
      } else {
        list = arg.substr(std::string("--section=").size());
      }
      if (!add_sections(list))
        return usage("unknown section in '" + list + "'; the sections are " + kSectionList);
    } else {
      return usage("unknown option '" + arg + "'");
    }
  }
  // These checks wait until all arguments are read, because files and options may come in any
  // order; only then are the number of files and the mix of --check with --section known.
  if (files.empty()) return usage("no data file named");
  if (files.size() > 1)
    return usage("one data file at a time, not " + std::to_string(files.size()));
  if (check && !sections.empty()) return usage("--check takes no --section");

  const std::string& path = files[0];
  std::vector<uint8_t> bytes;
  std::string problem;
  // On false the reason is in problem, and it is printed without the path being added here, unlike
  // the read errors further down.
  if (!read_data_file_bytes(path, bytes, problem)) {
    err << "morlixdump: " << problem << "\n";
    return kExitBadFile;
  }

  // Takes the raw bytes and comes before read_data_file, so a file which that reader would refuse
  // still gets its list of violations rather than only the first error.
  if (check) {
    const std::vector<std::string> violations = check_data_file(bytes);
    if (json) {
      out << render_check_json(violations);
    } else if (violations.empty()) {
      out << path << ": sound\n";
    } else {
      // Violations are the result that was asked for, so they go to out and not to err. The path
      // in front of each line keeps them apart when the output of several runs is collected.
      for (const std::string& v : violations)
        out << path << ": " << v << "\n";
    }
    // The status is the same for text and JSON, so a script can test it without parsing the
    // output.
    return violations.empty() ? kExitOk : kExitBadFile;
  }

  const ReadResult result = read_data_file(bytes);
  // Nothing is rendered from a model that had errors: the run ends here with out still untouched.
  if (!result.ok()) {
    err << "morlixdump: " << path << ": " << result.errors.front() << "\n";
    // The first error is already printed, so the count is one less: two errors give "and 1 further
    // problem", three give "and 2 further problems". That is why the singular is chosen at a size
    // of 2.
    if (result.errors.size() > 1)
      err << "morlixdump: " << path << ": and " << result.errors.size() - 1 << " further "
          << (result.errors.size() == 2 ? "problem" : "problems") << "; --check lists them all\n";
    return kExitBadFile;
  }
  if (json) {
    // The JSON has no place for source names, so the symbol file is not looked for, with or
    // without --no-symbols.
    render_json(result.file, sections, out);
  } else {
    // The names are held in a local because render_text gets only a pointer to them; they must
    // live until it returns. A null pointer means a dump with numbers alone, whether the names
    // were turned off or not found.
    const std::optional<Names> names = symbols ? names_for(path, bytes) : std::nullopt;
    render_text(result.file, sections, out, names ? &*names : nullptr);
  }
  // The state of out is not looked at here. Under morlix dump, main tests std::cout after the run
  // and returns 1 if a write failed.
  return kExitOk;
}

}  // namespace

// A file can still hold more than memory does (a model of millions of list
// nodes, say): that ends the run with a message, like any other failure.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // By the time the handler runs, the locals of run_command are destroyed, so the bytes and the
  // model have given their memory back before the message is written. Other exceptions pass
  // through to the caller.
  try {
    return run_command(args, out, err);
  } catch (const std::bad_alloc&) {
    // Pushes out the part of the dump already written, so that the message comes after it where
    // both streams share a terminal.
    out.flush();
    err << "morlixdump: out of memory\n";
    return kExitBadFile;
  }
}

// Finds, reads, parses and matches the symbol file, then turns its lists into maps for lookup. A
// failure at any of these steps gives null with no message, since the dump can do without names.
std::optional<Names> names_for(const std::string& data_file, std::span<const uint8_t> bytes) {
  std::vector<uint8_t> text;
  std::string problem;
  const std::string sym = frontend::symbol_file_name(data_file);
  // problem is dropped on purpose: having no symbol file beside the data file is an ordinary case.
  if (!read_data_file_bytes(sym, text, problem)) return std::nullopt;
  const std::optional<frontend::SymbolFile> file = frontend::read_symbol_file(
      std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
  // A symbol file left from another build could put a name beside a number that now means
  // something else, so one that does not describe these bytes is not used at all.
  if (!file || !file->describes(bytes)) return std::nullopt;
  Names names;
  for (const frontend::SymbolFile::Name& n : file->names) {
    // Narrowed to the 16-bit key type of the maps. A method entry below is filed by its property
    // number instead.
    const uint16_t number = static_cast<uint16_t>(n.number);
    // Objects and classes share one map, as actions and functions do, because the data file
    // numbers them together. emplace keeps the first name when a number comes twice, and a kind
    // not listed here is skipped.
    if (n.kind == "object" || n.kind == "class")
      names.objects.emplace(number, n.name);
    else if (n.kind == "action" || n.kind == "function")
      names.actions.emplace(number, n.name);
    else if (n.kind == "variable")
      names.variables.emplace(number, n.name);
    else if (n.kind == "property")
      names.properties.emplace(number, n.name);
    else if (n.kind == "method")
      names.properties.emplace(static_cast<uint16_t>(n.property), n.name);
  }
  // Gives labels such as "(action take)", keyed by where the code starts. If several routines
  // start at one offset, the first one listed keeps the label.
  for (const frontend::SymbolFile::Routine& r : file->routines) {
    names.routines.emplace(r.start, "(" + r.kind + " " + r.name + ")");
    // A method is named by its object and itself.
    if (r.kind == "method") names.actions[static_cast<uint16_t>(r.number)] = r.name;
  }
  // Keyed by the unit where the string starts in the text area, with the place joined as file,
  // line and column.
  for (const auto& [unit, place] : file->strings)
    names.string_places.emplace(
        unit, place.file + ":" + std::to_string(place.line) + ":" + std::to_string(place.column));
  // The value stored here is a key of string_places, so the two maps chain: a load at code offset
  // 40 with unit 12 leads to the source place filed under 12.
  for (const auto& [code, unit] : file->string_loads)
    names.string_loads.emplace(code, unit);
  // Entries with the same code offset collapse to the first. Only file and line are kept, without
  // the column that string places have.
  for (const frontend::SymbolFile::Line& l : file->lines)
    names.lines.emplace(l.code_offset, l.where.file + ":" + std::to_string(l.where.line));
  return names;
}

}  // namespace morlix::dump
