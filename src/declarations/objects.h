// Objects, which also serve as classes: (object NAME CLAUSE...) and
// (CLASS NAME CLAUSE...), where CLASS names an object already known. An
// instance starts with copies of its class's ordinary properties as the class
// record stands, and keeps a link to its class.
#pragma once

#include <cstdint>
#include <string_view>

#include "codegen/expression_compiler.h"
#include "datafile/data_space.h"
#include "declarations/object_buffer.h"
#include "declarations/routines.h"
#include "source/diagnostics.h"
#include "source/tokenizer.h"
#include "symbols/dictionary.h"
#include "symbols/symbol_table.h"

namespace morlix {

class ObjectCompiler {
 public:
  ObjectCompiler(Tokenizer& tokenizer, SymbolTable& symbols, Dictionary& dictionary,
                 DataSpace& data, RoutineCompiler& routines, ExpressionCompiler& expressions,
                 Diagnostics& diagnostics)
      : tokenizer_(tokenizer),
        symbols_(symbols),
        dictionary_(dictionary),
        data_(data),
        routines_(routines),
        expressions_(expressions),
        diagnostics_(diagnostics) {}

  // The label is "object" or the class's name; class_number 0 for none.
  int16_t compile_object(std::string_view label, int class_number);

 private:
  void inherit(ObjectBuffer& object, int class_number);
  uint16_t compile_word_clause(uint16_t list, WordType type);
  void compile_property_clause(ObjectBuffer& object, uint16_t flag);
  uint16_t write_record(const ObjectBuffer& object);

  Tokenizer& tokenizer_;
  SymbolTable& symbols_;
  Dictionary& dictionary_;
  DataSpace& data_;
  RoutineCompiler& routines_;
  ExpressionCompiler& expressions_;
  Diagnostics& diagnostics_;
};

}  // namespace morlix
