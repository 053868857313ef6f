// Tokens of xBase expressions.
//
// Texts are "...", '...' or [...]: a "[" opens a text only where an operand
// may start (after an operator, "(", "," or at the start), otherwise it is a
// subscript. Numbers keep the decimals they were written with. Dotted words
// (.T. .F. .Y. .N. .AND. .OR. .NOT.) are recognised without case; "!" is .NOT.
#pragma once

#include <string>
#include <string_view>

namespace xb::detail {

enum class Tok {
  End,
  Number,  // num, decimals
  String,  // text
  True,
  False,
  Nil,   // the word NIL
  Name,  // text upper-cased, raw as written
  LParen,
  RParen,
  LBracket,
  RBracket,
  LBrace,
  RBrace,
  Pipe,
  Comma,
  Colon,
  Arrow,
  At,
  Amp,
  Plus,
  Minus,
  Star,
  Slash,
  Percent,
  Power,  // Power: ** or ^
  Eq,
  EqEq,
  Ne,
  Lt,
  Le,
  Gt,
  Ge,
  Dollar,
  And,
  Or,
  Not,
  Assign,
  PlusAssign,
  MinusAssign,
  StarAssign,
  SlashAssign,
  PercentAssign,
  PowerAssign,
  Inc,
  Dec,
  Dot,    // the terminator of a macro name (&name.)
  Error,  // text holds the message
};

struct Token {
  Tok kind = Tok::End;
  std::string text;
  double num = 0;
  int decimals = 0;
  std::size_t pos = 0;  // byte offset in the source
};

class Lexer {
 public:
  explicit Lexer(std::string_view src) : src_(src) {}
  Token next();
  std::size_t pos() const { return pos_; }

 private:
  bool operandMayStart() const;
  std::string_view src_;
  std::size_t pos_ = 0;
  Tok prev_ = Tok::End;
};

const char* tokName(Tok t);

}  // namespace xb::detail
