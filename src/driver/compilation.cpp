/*
 * Takes one compilation from the command-line words to a closed data file and an exit status.
 * run_compiler builds a Compilation on the heap, whose run() checks the file names, reserves the
 * header block, enters the predefined names, then reads statement after statement and hands each
 * by its keyword to the module that compiles it. Those modules fill a shared symbol table,
 * dictionary, data space and code buffer, which assemble_data_file writes out once the source is
 * closed. Fatal errors leave run() as exceptions and become status 1.
 */
#include "driver/compilation.h"

#include <memory>

#include "codegen/code_buffer.h"
#include "codegen/expression_compiler.h"
#include "codegen/name_lists.h"
#include "datafile/data_space.h"
#include "datafile/output_stream.h"
#include "datafile/text_area.h"
#include "declarations/actions.h"
#include "declarations/game_settings.h"
#include "declarations/globals.h"
#include "declarations/objects.h"
#include "declarations/routines.h"
#include "driver/assembly.h"
#include "source/diagnostics.h"
#include "source/language.h"
#include "source/source_reader.h"
#include "source/tokenizer.h"
#include "symbols/dictionary.h"
#include "symbols/symbol_table.h"

namespace morlix {

namespace {

// The order of the fields matters: constructors take references to members declared above them,
// and C++ constructs in declaration order whatever the initialiser list says. A field moved below
// its users would be handed out before it exists.
class Compilation {
 public:
  Compilation(Console& console, FileSystem& files)
      : files_(files),
        reader_(console, files),
        diagnostics_(console, reader_),
        output_(console),
        text_(output_),
        tokenizer_(reader_, diagnostics_, output_, text_),
        data_(console),
        code_(diagnostics_),
        symbols_(diagnostics_),
        dictionary_(diagnostics_),
        expressions_(tokenizer_, symbols_, code_, names_, diagnostics_),
        routines_(tokenizer_, symbols_, data_, code_, names_, expressions_, settings_,
                  diagnostics_),
        globals_(tokenizer_, symbols_, dictionary_, settings_, diagnostics_),
        objects_(tokenizer_, symbols_, dictionary_, data_, routines_, expressions_, diagnostics_),
        actions_(tokenizer_, symbols_, dictionary_, data_, routines_, settings_, diagnostics_) {}

  int run(const std::vector<std::string>& args);
  // The watcher hears of every fatal error: those the modules below the
  // diagnostics raise on their own are told once the run has unwound.
  void tell_unwound_fatal();
  void tell_out_of_memory() { diagnostics_.tell_fatal(Message{MessageKind::kOutOfMemory}); }
  // Called before run(), so that a usage error is heard too. Null stands for no observer, so code
  // that asks diagnostics_ for it tests the pointer first.
  void set_observer(CompileObserver* observer) {
    diagnostics_.set_observer(observer);
    reader_.set_observer(observer);
  }

 private:
  void enter_predefined_names();
  void compile_statements();
  void dispatch_statement();
  void compile_define();

  FileSystem& files_;
  SourceReader reader_;
  Diagnostics diagnostics_;
  OutputStream output_;
  TextArea text_;
  Tokenizer tokenizer_;
  DataSpace data_;
  CodeBuffer code_;
  SymbolTable symbols_;
  Dictionary dictionary_;
  NameLists names_;
  GameSettings settings_;
  ExpressionCompiler expressions_;
  RoutineCompiler routines_;
  GlobalDeclarations globals_;
  ObjectCompiler objects_;
  ActionCompiler actions_;
};

int Compilation::run(const std::vector<std::string>& args) {
  Console& console = diagnostics_.console();
  reader_.reset_reader();
  // What follows relies on fatal_error not returning: args[0] would not exist here, nor would the
  // source below be there to identify.
  if (args.empty()) diagnostics_.fatal_error(MessageKind::kUsage);
  // The extensions are always appended, also to a name that has one.
  const std::string& output_base = args.size() >= 2 ? args[1] : args[0];
  // The words "cave out" read cave.mlx and write out.dat; "cave.mlx" alone reads cave.mlx.mlx and
  // writes cave.mlx.dat.
  const std::string input_name = args[0] + ".mlx";
  const std::string output_name = output_base + ".dat";

  // The source is opened before the data file is created, so a mistyped name ends the run with an
  // existing data file untouched.
  std::unique_ptr<InputFile> source = files_.open_input(input_name);
  if (!source) diagnostics_.fatal_error(MessageKind::kCannotOpenInput);
  // Creating the data file truncates it: it must not be the source, nor
  // where the messages go. A source that is where the messages go would be
  // read while they are appended to it.
  const std::optional<FileId> source_file = source->identity();
  const std::optional<FileId> console_file = console.identity();
  if (same_file(source_file, console_file))
    diagnostics_.fatal_error(Message{MessageKind::kInputIsStandardOutput, args[0]});
  const std::optional<FileId> existing_output = files_.identify(output_name);
  if (same_file(existing_output, source_file))
    diagnostics_.fatal_error(Message{MessageKind::kOutputIsInput, output_base});
  if (same_file(existing_output, console_file))
    diagnostics_.fatal_error(Message{MessageKind::kOutputIsStandardOutput, output_base});
  reader_.set_input(std::move(source));

  output_.create_output(files_, output_name);
  // The identity is asked of the created file, since the look-up by name above was made when the
  // file might not have existed yet.
  reader_.refuse_includes_of(output_.identity(), console_file);
  // Filling block 0 moves the output on to block 1, which the header gives as the start of the
  // text area. It has to come before the first token is read, as the tokenizer works with the text
  // area and the output.
  for (uint32_t i = 0; i < kBlockSize; ++i)
    output_.write_raw_byte(0);  // room for the header

  enter_predefined_names();
  compile_statements();
  reader_.close_input();

  assemble_data_file(
      {diagnostics_, output_, text_, data_, code_, dictionary_, symbols_, settings_});
  console.flush();
  // Errors that are not fatal leave the status alone: a source with mistakes still gives 0 when
  // the data file closes.
  return output_.close_output() == 0 ? 0 : 255;
}

// The data space and the output stream are built with the console only and cannot reach the
// observer themselves. The state they are left in shows whether one of them ended the run.
void Compilation::tell_unwound_fatal() {
  if (data_.exhausted()) diagnostics_.tell_fatal(Message{MessageKind::kOutOfDataSpace});
  switch (output_.failure()) {
    case OutputStream::Failure::kCreate:
      diagnostics_.tell_fatal(Message{MessageKind::kCannotCreateOutput});
      break;
    case OutputStream::Failure::kWrite:
      diagnostics_.tell_fatal(Message{MessageKind::kErrorWritingOutput});
      break;
    case OutputStream::Failure::kSeek:
      diagnostics_.tell_fatal(Message{MessageKind::kErrorPositioningOutput});
      break;
    case OutputStream::Failure::kNone:
      break;
  }
}

// Runs before any statement, so these names are entered ahead of the source's own and in the same
// order in every compilation.
void Compilation::enter_predefined_names() {
  symbols_.define_constant("t", -1);
  symbols_.define_constant("nil", 0);
  for (std::string_view variable : kPredefinedVariables)
    symbols_.find_or_add_variable(variable);
  dictionary_.add_word("to", WT_PREPOSITION);
}

// statement... EOF, each statement being ( KEYWORD ... )
void Compilation::compile_statements() {
  // Declared outside the loop because the token that ends it is the one checked afterwards: a
  // stray number between two statements stops the reading there and is then held against
  // TOKEN_EOF. A statement's compiler has to read through its closing parenthesis, since the loop
  // goes straight on to the next "(".
  TokenKind kind;
  while ((kind = tokenizer_.next_token()) == TOKEN_OPEN) {
    tokenizer_.expect_token(TOKEN_IDENTIFIER);
    dispatch_statement();
  }
  tokenizer_.check_token(kind, TOKEN_EOF);
}

// The keywords are tested in this order before any object name, so an object
// named like a keyword cannot be used as a class at the top level.
void Compilation::dispatch_statement() {
  // A copy, since the statement's compiler reads on; compared as a view, so
  // that each test looks at the lengths before the characters.
  const std::string keyword_text(tokenizer_.token_text());
  const std::string_view keyword = keyword_text;
  using language::Statement;
  const std::optional<Statement> statement =
      language::find_word<Statement>(keyword, language::kStatements);
  if (!statement) {
    // Once `thing` is an object, `(thing box ...)` compiles an object with the number of `thing`
    // as its class. Object numbers start at 1, which leaves 0 free to mean that no such object
    // exists.
    if (int class_number = symbols_.find_object(keyword); class_number != 0) {
      if (CompileObserver* observer = diagnostics_.observer())
        observer->used(UseContext::kClass, keyword, NameKind::kObject, class_number, false);
      objects_.compile_object(keyword, class_number);
    } else {
      diagnostics_.report_error(MessageKind::kUnknownStatement);
    }
    return;
  }
  // There is no default: a Statement added without a case here would be accepted and compile
  // nothing.
  switch (*statement) {
    case Statement::kAdventure:
      globals_.compile_adventure();
      break;
    case Statement::kAdjective:
      globals_.compile_word_list(WT_ADJECTIVE);
      break;
    case Statement::kPreposition:
      globals_.compile_word_list(WT_PREPOSITION);
      break;
    case Statement::kConjunction:
      globals_.compile_word_list(WT_CONJUNCTION);
      break;
    case Statement::kArticle:
      globals_.compile_word_list(WT_ARTICLE);
      break;
    case Statement::kSynonym:
      globals_.compile_synonym();
      break;
    case Statement::kDefine:
      compile_define();
      break;
    case Statement::kVariable:
      globals_.compile_variables();
      break;
    case Statement::kDefault:
      globals_.compile_default();
      break;
    case Statement::kProperty:
      globals_.compile_properties();
      break;
    case Statement::kInit:
      routines_.compile_handler(Handler::kInit, keyword);
      break;
    case Statement::kUpdate:
      routines_.compile_handler(Handler::kUpdate, keyword);
      break;
    case Statement::kBefore:
      routines_.compile_handler(Handler::kBefore, keyword);
      break;
    case Statement::kAfter:
      routines_.compile_handler(Handler::kAfter, keyword);
      break;
    case Statement::kError:
      routines_.compile_handler(Handler::kError, keyword);
      break;
    case Statement::kAction:
      actions_.compile_action();
      break;
    case Statement::kObject:
      // Class number 0 means no class, unlike the call above, which passes the number of an
      // existing object.
      objects_.compile_object(keyword, 0);
      break;
  }
}

// (define NAME VALUE ...), or (define (NAME ARG...) EXPR...) for a function.
void Compilation::compile_define() {
  // One token decides. In `(define (add a b) ...)` the inner "(" stays consumed and
  // compile_function starts at `add`; in `(define limit 5)` the name is pushed back, so that the
  // other compiler reads it as its first token.
  TokenKind kind = tokenizer_.next_token();
  if (kind == TOKEN_OPEN) {
    routines_.compile_function();
    return;
  }
  tokenizer_.push_back_token(kind);
  globals_.compile_define();
}

}  // namespace

// There are two try blocks because the later handlers need the Compilation, which does not exist
// if its own allocation failed; that failure can only be written to the console. Each return comes
// after a flush.
int run_compiler(const std::vector<std::string>& args, Console& console, FileSystem& files,
                 CompileObserver* observer) {
  console.write(kBanner);
  std::unique_ptr<Compilation> compilation;
  try {
    // The data space, the code space and the output buffer live with the
    // compilation.
    compilation = std::make_unique<Compilation>(console, files);
  } catch (const std::bad_alloc&) {
    console.write("insufficient memory\n");
    console.flush();
    return 1;
  }
  compilation->set_observer(observer);
  try {
    return compilation->run(args);
  } catch (const FatalError&) {
    compilation->tell_unwound_fatal();
    console.flush();
    return 1;
  } catch (const std::bad_alloc&) {
    compilation->tell_out_of_memory();
    console.write("out of memory\n");
    console.flush();
    return 1;
  }
}

// The outputs are taken whatever the status, so a failed run can still show the part of a data
// file it wrote.
MemoryRun compile_in_memory(const std::map<std::string, std::string>& inputs,
                            const std::vector<std::string>& args) {
  MemoryRun run;
  MemoryFileSystem files;
  files.inputs = inputs;
  Console console(&run.console);
  run.status = run_compiler(args, console, files);
  run.outputs = std::move(files.outputs);
  return run;
}

}  // namespace morlix
