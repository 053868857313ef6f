#include "lexer.h"

#include <cctype>
#include <cstdlib>

#include "xb/runtime.h"

namespace xb::detail {

namespace {
bool isNameStart(unsigned char c) { return std::isalpha(c) || c == '_'; }
bool isNameChar(unsigned char c) { return std::isalnum(c) || c == '_'; }
}  // namespace

bool Lexer::operandMayStart() const {
  switch (prev_) {
    case Tok::Number:
    case Tok::String:
    case Tok::True:
    case Tok::False:
    case Tok::Nil:
    case Tok::Name:
    case Tok::RParen:
    case Tok::RBracket:
    case Tok::RBrace:
    case Tok::Inc:
    case Tok::Dec:
      return false;
    default:
      return true;
  }
}

Token Lexer::next() {
  Token t;
  while (pos_ < src_.size() && (src_[pos_] == ' ' || src_[pos_] == '\t' || src_[pos_] == '\r' || src_[pos_] == '\n'))
    ++pos_;
  t.pos = pos_;
  if (pos_ >= src_.size()) {
    t.kind = Tok::End;
    prev_ = t.kind;
    return t;
  }
  const char c = src_[pos_];
  const char d = pos_ + 1 < src_.size() ? src_[pos_ + 1] : '\0';
  auto op = [&](Tok k, std::size_t len) {
    t.kind = k;
    pos_ += len;
  };

  if (std::isdigit(static_cast<unsigned char>(c)) || (c == '.' && std::isdigit(static_cast<unsigned char>(d)))) {
    std::size_t start = pos_;
    while (pos_ < src_.size() && std::isdigit(static_cast<unsigned char>(src_[pos_]))) ++pos_;
    int decimals = 0;
    if (pos_ + 1 < src_.size() && src_[pos_] == '.' && std::isdigit(static_cast<unsigned char>(src_[pos_ + 1]))) {
      ++pos_;
      while (pos_ < src_.size() && std::isdigit(static_cast<unsigned char>(src_[pos_]))) {
        ++pos_;
        ++decimals;
      }
    }
    t.kind = Tok::Number;
    t.text = std::string(src_.substr(start, pos_ - start));
    t.num = std::strtod(t.text.c_str(), nullptr);
    t.decimals = decimals;
  } else if (c == '"' || c == '\'' || (c == '[' && operandMayStart())) {
    const char close = c == '[' ? ']' : c;
    std::size_t end = src_.find(close, pos_ + 1);
    if (end == std::string_view::npos) {
      t.kind = Tok::Error;
      t.text = "unterminated text";
      pos_ = src_.size();
    } else {
      t.kind = Tok::String;
      t.text = std::string(src_.substr(pos_ + 1, end - pos_ - 1));
      pos_ = end + 1;
    }
  } else if (isNameStart(static_cast<unsigned char>(c))) {
    std::size_t start = pos_;
    while (pos_ < src_.size() && isNameChar(static_cast<unsigned char>(src_[pos_]))) ++pos_;
    t.text = upperName(src_.substr(start, pos_ - start));
    t.kind = t.text == "NIL" ? Tok::Nil : Tok::Name;
  } else if (c == '.') {
    // Dotted words; a lone dot ends a macro name.
    std::size_t end = src_.find('.', pos_ + 1);
    std::string word = end == std::string_view::npos ? std::string() : upperName(src_.substr(pos_ + 1, end - pos_ - 1));
    if (word == "T" || word == "Y") {
      op(Tok::True, end - pos_ + 1);
    } else if (word == "F" || word == "N") {
      op(Tok::False, end - pos_ + 1);
    } else if (word == "AND") {
      op(Tok::And, 5);
    } else if (word == "OR") {
      op(Tok::Or, 4);
    } else if (word == "NOT") {
      op(Tok::Not, 5);
    } else {
      op(Tok::Dot, 1);
    }
  } else {
    switch (c) {
      case '(':
        op(Tok::LParen, 1);
        break;
      case ')':
        op(Tok::RParen, 1);
        break;
      case '[':
        op(Tok::LBracket, 1);
        break;
      case ']':
        op(Tok::RBracket, 1);
        break;
      case '{':
        op(Tok::LBrace, 1);
        break;
      case '}':
        op(Tok::RBrace, 1);
        break;
      case '|':
        op(Tok::Pipe, 1);
        break;
      case ',':
        op(Tok::Comma, 1);
        break;
      case '@':
        op(Tok::At, 1);
        break;
      case '&':
        op(Tok::Amp, 1);
        break;
      case '$':
        op(Tok::Dollar, 1);
        break;
      case '#':
        op(Tok::Ne, 1);
        break;
      case ':':
        if (d == '=')
          op(Tok::Assign, 2);
        else
          op(Tok::Colon, 1);
        break;
      case '+':
        if (d == '+')
          op(Tok::Inc, 2);
        else if (d == '=')
          op(Tok::PlusAssign, 2);
        else
          op(Tok::Plus, 1);
        break;
      case '-':
        if (d == '-')
          op(Tok::Dec, 2);
        else if (d == '=')
          op(Tok::MinusAssign, 2);
        else if (d == '>')
          op(Tok::Arrow, 2);
        else
          op(Tok::Minus, 1);
        break;
      case '*':
        if (d == '*') {
          if (pos_ + 2 < src_.size() && src_[pos_ + 2] == '=')
            op(Tok::PowerAssign, 3);
          else
            op(Tok::Power, 2);
        } else if (d == '=') {
          op(Tok::StarAssign, 2);
        } else {
          op(Tok::Star, 1);
        }
        break;
      case '/':
        if (d == '=')
          op(Tok::SlashAssign, 2);
        else
          op(Tok::Slash, 1);
        break;
      case '%':
        if (d == '=')
          op(Tok::PercentAssign, 2);
        else
          op(Tok::Percent, 1);
        break;
      case '^':
        if (d == '=')
          op(Tok::PowerAssign, 2);
        else
          op(Tok::Power, 1);
        break;
      case '=':
        if (d == '=')
          op(Tok::EqEq, 2);
        else
          op(Tok::Eq, 1);
        break;
      case '!':
        if (d == '=')
          op(Tok::Ne, 2);
        else
          op(Tok::Not, 1);
        break;
      case '<':
        if (d == '=')
          op(Tok::Le, 2);
        else if (d == '>')
          op(Tok::Ne, 2);
        else
          op(Tok::Lt, 1);
        break;
      case '>':
        if (d == '=')
          op(Tok::Ge, 2);
        else
          op(Tok::Gt, 1);
        break;
      default:
        t.kind = Tok::Error;
        t.text = std::string("unexpected character '") + c + "'";
        ++pos_;
    }
  }
  prev_ = t.kind;
  return t;
}

const char* tokName(Tok t) {
  switch (t) {
    case Tok::End:
      return "end of expression";
    case Tok::Number:
      return "number";
    case Tok::String:
      return "text";
    case Tok::Name:
      return "name";
    case Tok::RParen:
      return "')'";
    case Tok::RBracket:
      return "']'";
    case Tok::RBrace:
      return "'}'";
    case Tok::Pipe:
      return "'|'";
    default:
      return "operator";
  }
}

}  // namespace xb::detail
