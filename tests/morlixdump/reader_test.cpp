// The reader's model of files compiled from small sources: what each table
// and record says, spelled out, and the check's verdict on them.
#include <gtest/gtest.h>

#include "helpers.h"

namespace morlix::dumptest {
namespace {

// Even an empty source yields a complete file, so the fixed cost of the format shows here without
// any content. The 30-byte image follows one 512-byte block, hence 512 + 30 = 542 bytes.
TEST(Reader, EmptySourceGivesTheSmallestModel) {
  const std::vector<uint8_t> bytes = compile_source("");
  const DataFile f = read_clean(bytes);
  const Header& h = f.header;
  EXPECT_EQ(f.file_size, 542u);
  EXPECT_EQ(h.image_size, 30);
  EXPECT_EQ(h.magic, "MORLIX");
  EXPECT_EQ(h.format_version, 102);
  EXPECT_EQ(h.adventure_name, "ADVENTURE");
  EXPECT_EQ(h.adventure_version, 0);
  // Each table ends where the next begins, so the differences give the sizes: 2 bytes each for the
  // empty object and action tables (5 to 7, 7 to 9), 14 for the variable table (9 to 23), 6 for
  // the data space and 1 for the code space, which ends at the image size, 30.
  EXPECT_EQ(
      (std::vector<uint16_t>{h.word_table_offset, h.word_type_table_offset, h.object_table_offset,
                             h.action_table_offset, h.variable_table_offset, h.data_space_offset,
                             h.code_space_offset}),
      (std::vector<uint16_t>{0, 4, 5, 7, 9, 23, 29}));
  EXPECT_EQ(h.image_block, 1);
  // Image and text share block 1 because there is no text: it takes up no blocks, and the image
  // starts where the text would.
  EXPECT_EQ(h.text_block, 1);
  EXPECT_EQ(f.handlers(), (std::array<uint16_t, 5>{0, 0, 0, 0, 0}));
  // The save area starts at the variable table. Its 15 bytes run from 9 to 24, one byte into the
  // data space that begins at 23.
  EXPECT_EQ(h.save_area_offset, 9);
  EXPECT_EQ(h.save_area_size, 15);

  // The word "to" is present although the source never mentions it, so the first word that a
  // source introduces gets number 2.
  ASSERT_EQ(f.dictionary.size(), 1u);
  EXPECT_EQ(f.dictionary[0].spelling, "to");
  EXPECT_EQ(f.dictionary[0].word, 1);
  EXPECT_EQ(f.dictionary[0].entry, 1);
  EXPECT_EQ(f.word_types, std::vector<uint8_t>{WT_PREPOSITION});
  EXPECT_TRUE(f.objects.empty());
  EXPECT_TRUE(f.actions.empty());
  EXPECT_EQ(f.variables, std::vector<int16_t>(6, 0));
  EXPECT_TRUE(f.strings.empty());
  EXPECT_EQ(f.text_units, 0u);
  EXPECT_EQ(f.data.size(), 6u);
  // The single byte is offset 0, where no routine starts. That leaves a code offset of 0 free to
  // mean that there is no code.
  EXPECT_EQ(f.code.size(), 1u);
  EXPECT_TRUE(check_data_file(bytes).empty());
}

// Spellings and word numbers are separate things: the dictionary holds one entry for each
// spelling, while nouns and word types go by number. "lanterns" is cut to six letters before it is
// filed, so it sorts as "lanter".
TEST(Reader, VocabularyIsInKeyOrderAndSynonymsShareANumber) {
  const DataFile f = read_clean(compile_source(
      "(adventure v 1) (synonym north n) (article the) (object hall (noun north lanterns))"));
  std::vector<std::string> spellings;
  for (const DictionaryEntry& e : f.dictionary)
    spellings.push_back(e.spelling);
  EXPECT_EQ(spellings, (std::vector<std::string>{"lanter", "n", "north", "the", "to"}));

  const Object* hall = f.object(1);
  ASSERT_NE(hall, nullptr);
  ASSERT_EQ(hall->nouns.size(), 2u);
  // Nouns are pushed in front, so the last one in the source comes first. The second name lists
  // both spellings because "n" and "north" share one number.
  EXPECT_EQ(f.word_names(hall->nouns), "lanter, n/north");
  EXPECT_EQ(f.spellings(hall->nouns[1]), (std::vector<std::string>{"n", "north"}));
  // Word numbers start at 1 and the type vector at index 0, hence the subtraction. The type
  // belongs to the number, so a synonym has the same one.
  EXPECT_EQ(word_type_name(f.word_types[hall->nouns[1] - 1]), "noun");
}

// Covers the three kinds of property pair and how an instance takes over only some of them.
// Objects are numbered in source order: first is 1, lamp 2 and spare 3.
TEST(Reader, ObjectsSpellOutNounsAdjectivesAndPropertyPairs) {
  const DataFile f = read_clean(compile_source(R"(
    (adventure objects 1)
    (synonym lamp light)
    (define (helper) 1)
    (object first)
    (object lamp
      (noun lamp lantern)
      (adjective brass)
      (property weight 5 lit nil)
      (class-property handler helper)
      (method (describe) (print "A lamp.")))
    (lamp spare (noun spare) (property weight 7))
  )"));
  // Properties are numbered on first use: weight 1, lit 2, handler 3,
  // describe 4. helper is action 1 and the method describe action 2.
  const Object* lamp = f.object(2);
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(lamp->class_number, 0);
  EXPECT_EQ(f.word_names(lamp->nouns), "lanter, lamp/light") << "pushed in front, cut to six";
  EXPECT_EQ(f.word_names(lamp->adjectives), "brass");
  auto pairs = [](const Object& o) {
    std::vector<std::string> out;
    // The method question has to come first, because a method's pair carries the class bit too and
    // would otherwise be labelled a class property.
    for (const Property& p : o.properties)
      out.push_back(std::string(p.is_method() ? "method "
                                : p.class_bit ? "class-property "
                                              : "property ") +
                    std::to_string(p.number) + " = " + std::to_string(p.value));
    return out;
  };
  // The class property's value names a function built before the previous
  // object, so it is no method.
  EXPECT_EQ(pairs(*lamp), (std::vector<std::string>{"property 1 = 5", "property 2 = 0",
                                                    "class-property 3 = 1", "method 4 = 2"}));
  const Object* spare = f.object(3);
  ASSERT_NE(spare, nullptr);
  // The form that defines spare starts with lamp, which makes object 2 its class. Its own weight
  // of 7 replaces the inherited 5, lit is taken over as 0, and the two pairs with the class bit
  // stay with the class.
  EXPECT_EQ(spare->class_number, 2);
  EXPECT_EQ(f.word_names(spare->nouns), "spare");
  EXPECT_EQ(pairs(*spare), (std::vector<std::string>{"property 1 = 7", "property 2 = 0"}));

  ASSERT_EQ(f.actions.size(), 2u);
  EXPECT_EQ(f.actions[0].kind, ActionKind::kFunction);
  EXPECT_EQ(f.actions[1].kind, ActionKind::kMethod);
  // The link runs both ways: lamp's pair 4 has action 2 as its value, and action 2 names object 2
  // and property 4 in return.
  EXPECT_EQ(f.actions[1].method_object, 2);
  EXPECT_EQ(f.actions[1].method_property, 4);
}

// Naming ghost in code is enough to give it an object number, so the object table has an entry for
// it, but with no record behind it. Readers of the model must ask defined() before they use such
// an object's fields.
TEST(Reader, ObjectKnownButNeverDefinedHasNoRecord) {
  const DataFile f = read_clean(compile_source("(adventure u 1) (init (print-noun ghost))"));
  ASSERT_EQ(f.objects.size(), 1u);
  EXPECT_FALSE(f.objects[0].defined());
}

TEST(Reader, ActionsSpellOutVerbPhrasesPrepositionsAndCode) {
  const DataFile f = read_clean(compile_source(R"(
    (adventure actions 1)
    (preposition up)
    (action take (verb take get (pick up)) (direct-object) (preposition in on)
      (code (print "Taken.")))
    (action wait (verb wait))
  )"));
  const Action* take = f.action(1);
  ASSERT_NE(take, nullptr);
  EXPECT_EQ(take->kind, ActionKind::kAction);
  std::vector<std::string> phrases;
  for (const auto& phrase : take->verb_phrases)
    phrases.push_back(f.phrase_name(phrase));
  // The phrases come out in reverse source order, while the words inside one phrase keep theirs:
  // "pick up" is not turned round.
  EXPECT_EQ(phrases, (std::vector<std::string>{"(pick up)", "get", "take"}));
  EXPECT_EQ(f.word_names(take->prepositions), "on, in");
  EXPECT_NE(take->code, 0);
  EXPECT_EQ(f.action(2)->code, 0) << "an action without a code clause";
}

// The mode of a phrase is read from two bit sets, with actor as 1, direct object as 2 and indirect
// object as 4. A bit in neither set reads as forbidden, and a bit in both has a mode of its own.
TEST(Reader, PhraseFlagsReadAsRequiredOptionalOrForbidden) {
  using M = PhraseMode;
  struct Case {
    const char* source;
    M actor, direct, indirect;
    uint8_t required, optional;
  };
  // In the last case the defaults reach an action that has no clauses itself. Its required flags
  // are 1 + 4 = 5, and the optional clause adds 1 to the other set without clearing the required
  // bit.
  const Case cases[] = {
      {"(action a (verb a))", M::kForbidden, M::kForbidden, M::kForbidden, 0, 0},
      {"(action a (verb a) (actor) (direct-object optional) (indirect-object forbidden))",
       M::kRequired, M::kOptional, M::kForbidden, 1, 2},
      {"(default (actor required) (actor optional) (indirect-object)) (action a (verb a))",
       M::kRequiredAndOptional, M::kForbidden, M::kRequired, 5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const DataFile f = read_clean(compile_source(std::string("(adventure f 1) ") + c.source));
    const Action* a = f.action(1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->mode(PHRASE_ACTOR), c.actor);
    EXPECT_EQ(a->mode(PHRASE_DOBJECT), c.direct);
    EXPECT_EQ(a->mode(PHRASE_IOBJECT), c.indirect);
    EXPECT_EQ(a->required_flags, c.required);
    EXPECT_EQ(a->optional_flags, c.optional);
  }
}

TEST(Reader, StringsKeepTheirUnitOffsetsAndEveryByte) {
  // "a", a zero byte, "b": a zero inside a string does not end it.
  const std::string with_zero("(define e \"a\0b\")", 16);
  const DataFile f = read_clean(compile_source(
      "(adventure s 1) (define a \"Hello,\\n world\" b \"\" c \"abcd\" d \"q\\\"\")" + with_zero));
  // The offsets fit strings that take their length plus one byte, rounded up to units of four.
  // "Hello,\n world" has 13 characters, so 14 bytes make 4 units and the next string starts at 4.
  // The empty string still takes one unit, and "abcd" needs two.
  ASSERT_EQ(f.strings.size(), 5u);
  const std::pair<uint32_t, std::string> expected[] = {
      {0, "Hello,\n world"}, {4, ""}, {5, "abcd"}, {7, "q\""}, {8, std::string("a\0b", 3)}};
  for (size_t i = 0; i < f.strings.size(); ++i) {
    EXPECT_EQ(f.strings[i].unit, expected[i].first);
    EXPECT_EQ(f.strings[i].text, expected[i].second);
  }
  // The text fills whole blocks: 128 units of four bytes are 512 bytes. The strings use units 0 to
  // 8, and the other 119 are padding.
  EXPECT_EQ(f.text_units, 128u);
  EXPECT_EQ(f.pad_units, 119u);
}

// One line per instruction: offset, mnemonic and operand, and the routine.
std::string listing(const DataFile& f) {
  const Disassembly d = disassemble(f);
  std::string out;
  for (size_t i = 0; i < d.instructions.size(); ++i) {
    const Instruction& ins = d.instructions[i];
    // The mark ">" stands before an instruction that some jump leads to, which makes a loop's
    // start and exit visible in the text.
    out += (d.jump_target[i] ? ">" : " ") + std::to_string(ins.offset) + " " +
           std::string(ins.mnemonic);
    if (ins.has_value) out += " " + std::to_string(ins.value);
    // A negative routine number means that no record leads to this code, so it must not be used as
    // an index into the routines.
    out += "  [" + (ins.routine < 0 ? std::string("-") : d.routines[ins.routine].label) + "]\n";
  }
  return out;
}

TEST(Reader, DisassemblyNamesTheRoutineOfEveryOffset) {
  const DataFile f = read_clean(compile_source(R"(
    (adventure code 1)
    (init (print 300))
    (init (return -2))
    (define (count x) (while x (setq x (- x 1))))
  )"));
  // Offsets show the instruction lengths: LOAD_LITERAL and the jumps take three bytes,
  // LOAD_ARGUMENT two and PUSH one. Jump operands are code offsets, not distances: the loop test
  // starts at 12, JUMP at 24 returns to it, and a false test leaves for 27.
  EXPECT_EQ(listing(f),
            // The first init body was replaced: no record names it.
            " 1 PUSH  [-]\n"
            " 2 LOAD_LITERAL 300  [-]\n"
            " 5 PRINT  [-]\n"
            " 6 RETURN  [-]\n"
            " 7 PUSH  [init handler]\n"
            " 8 LOAD_SMALL_NEGATIVE -2  [init handler]\n"
            " 9 RETURN  [init handler]\n"
            " 10 RETURN  [init handler]\n"
            " 11 PUSH  [function 1]\n"
            ">12 LOAD_ARGUMENT 0  [function 1]\n"
            " 14 JUMP_IF_FALSE 27  [function 1]\n"
            " 17 LOAD_ARGUMENT 0  [function 1]\n"
            " 19 PUSH  [function 1]\n"
            " 20 LOAD_SMALL 1  [function 1]\n"
            " 21 SUBTRACT  [function 1]\n"
            " 22 STORE_ARGUMENT 0  [function 1]\n"
            " 24 JUMP 12  [function 1]\n"
            ">27 RETURN  [function 1]\n");
}

// These sources lead to unusual but valid records: a word cut to six letters, an object without a
// record, a verb phrase with no verb and an object defined twice. The check must accept them all.
TEST(Reader, CompiledFilesAreSound) {
  const char* sources[] = {
      "",
      "(adventure a 1) (object o (noun extraordinary)) (init (print-noun missing))",
      "(adventure a 1) (action a (verb (5 up))) (object o) (object o (property 1 2))",
      "(adventure a 1) (variable v) (define (f &aux t1 t2) (setq v 300) (setq t2 v))"
      " (error (cond ((= 1 2) (exit)) (t (abort))))",
  };
  for (const char* source : sources) {
    SCOPED_TRACE(source);
    // Comparing with an empty list, rather than asking whether the result is empty, makes a
    // failure print the complaints.
    EXPECT_EQ(check_data_file(compile_source(source)), std::vector<std::string>{});
  }
  EXPECT_EQ(check_data_file(compile_example()), std::vector<std::string>{});
}

}  // namespace
}  // namespace morlix::dumptest
