#include "gui/picture.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "dbf/value.h"
#include "host/codepage.h"

namespace kit {
namespace {

bool gInsert = false;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return std::isalpha(u) || u >= 0xC0 || u == 0x8A || u == 0x8C || u == 0x8E || u == 0x9A || u == 0x9C || u == 0x9E ||
         u == 0x9F;
}

}  // namespace

Date dateFromYmd(int y, int m, int d) { return Date{dbf::julianFromYmd(y, m, d)}; }

void ymdFromDate(Date date, int& y, int& m, int& d) { dbf::ymdFromJulian(date.julian, &y, &m, &d); }

bool EditBuffer::insertMode() { return gInsert; }
void EditBuffer::setInsertMode(bool on) { gInsert = on; }

EditBuffer::EditBuffer(const std::string& picture, const Value& value) {
  std::string pic = picture;
  if (!pic.empty() && pic[0] == '@') {
    size_t sp = pic.find(' ');
    functions_ = host::upper1252(pic.substr(1, sp == std::string::npos ? std::string::npos : sp - 1));
    template_ = sp == std::string::npos ? "" : pic.substr(sp + 1);
    template_.erase(
        0, template_.find_first_not_of(' ') == std::string::npos ? template_.size() : template_.find_first_not_of(' '));
  } else {
    template_ = pic;
  }
  if (std::holds_alternative<double>(value))
    type_ = Type::Number;
  else if (std::holds_alternative<Date>(value))
    type_ = Type::Date;
  else if (std::holds_alternative<bool>(value))
    type_ = Type::Logical;
  else
    type_ = Type::Text;
  if (template_.empty()) {
    switch (type_) {
      case Type::Text: {
        const std::string* s = std::get_if<std::string>(&value);
        template_ = std::string(s ? s->size() : 0, functions_.find('!') != std::string::npos ? '!' : 'X');
        break;
      }
      case Type::Number: {
        double n = std::get<double>(value);
        template_ = std::string(10, '9') + (std::floor(n) != n ? ".99" : "");
        break;
      }
      case Type::Date:
        template_ = "99-99-9999";
        break;
      case Type::Logical:
        template_ = "L";
        break;
    }
  }
  setValue(value);
}

bool EditBuffer::editable(int i) const {
  if (i < 0 || i >= static_cast<int>(template_.size())) return false;
  switch (template_[static_cast<size_t>(i)]) {
    case '9':
    case '#':
    case 'A':
    case 'N':
    case 'X':
    case '!':
    case 'L':
    case 'Y':
      return true;
    case 'a':
    case 'n':
    case 'x':
    case 'l':
    case 'y':
      return true;
    default:
      return false;
  }
}

int EditBuffer::nextEditable(int from) const {
  for (int i = std::max(from, 0); i < static_cast<int>(template_.size()); ++i)
    if (editable(i)) return i;
  return -1;
}

int EditBuffer::prevEditable(int from) const {
  for (int i = std::min(from, static_cast<int>(template_.size()) - 1); i >= 0; --i)
    if (editable(i)) return i;
  return -1;
}

bool EditBuffer::accepts(int i, char& c) const {
  const char t = static_cast<char>(std::toupper(static_cast<unsigned char>(template_[static_cast<size_t>(i)])));
  const bool upper = functions_.find('!') != std::string::npos || t == '!';
  if (upper) c = host::upper1252(c);
  switch (t) {
    case '9':
      return isDigit(c) || (type_ == Type::Number && (c == '-' || c == '+'));
    case '#':
      return isDigit(c) || c == ' ' || c == '-' || c == '+';
    case 'A':
      return isLetter(c);
    case 'N':
      return isLetter(c) || isDigit(c);
    case 'X':
    case '!':
      return static_cast<unsigned char>(c) >= 0x20;
    case 'L':
      c = host::upper1252(c);
      return c == 'T' || c == 'F' || c == 'Y' || c == 'N';
    case 'Y':
      c = host::upper1252(c);
      return c == 'Y' || c == 'N';
    default:
      return false;
  }
}

std::string EditBuffer::formatNumber(double n, bool /*forEdit*/) const {
  // Fill the template's digit places from the right of the point.
  const size_t point = template_.find('.');
  const int decimals =
      point == std::string::npos
          ? 0
          : static_cast<int>(std::count_if(template_.begin() + static_cast<long>(point) + 1, template_.end(),
                                           [](char c) { return c == '9' || c == '#'; }));
  char tmp[64];
  std::snprintf(tmp, sizeof tmp, "%.*f", decimals, std::fabs(n));
  std::string digits(tmp);
  std::string intDigits = digits.substr(0, digits.find('.'));
  std::string decDigits = decimals > 0 ? digits.substr(digits.find('.') + 1) : "";
  const bool negative = n < 0 && std::round(std::fabs(n) * std::pow(10, decimals)) != 0;

  std::string out = template_;
  const size_t intEnd = point == std::string::npos ? template_.size() : point;
  // Integer part, right to left.
  int k = static_cast<int>(intDigits.size()) - 1;
  int firstDigit = -1;
  int capacity = 0;
  for (size_t i = 0; i < intEnd; ++i)
    if (template_[i] == '9' || template_[i] == '#') ++capacity;
  if (static_cast<int>(intDigits.size()) + (negative ? 1 : 0) > capacity) {
    // Does not fit: asterisks, as Transform shows an overflow.
    for (size_t i = 0; i < out.size(); ++i)
      if (editable(static_cast<int>(i)) || template_[i] == ',' || template_[i] == '.') out[i] = '*';
    return out;
  }
  for (int i = static_cast<int>(intEnd) - 1; i >= 0; --i) {
    char t = template_[static_cast<size_t>(i)];
    if (t == '9' || t == '#') {
      if (k >= 0) {
        out[static_cast<size_t>(i)] = intDigits[static_cast<size_t>(k--)];
        firstDigit = i;
      } else {
        out[static_cast<size_t>(i)] = ' ';
      }
    }
  }
  if (negative && firstDigit > 0) {
    for (int i = firstDigit - 1; i >= 0; --i)
      if (template_[static_cast<size_t>(i)] == '9' || template_[static_cast<size_t>(i)] == '#') {
        out[static_cast<size_t>(i)] = '-';
        break;
      }
  }
  // Decimals, left to right.
  if (point != std::string::npos) {
    size_t d = 0;
    for (size_t i = point + 1; i < out.size(); ++i)
      if (template_[i] == '9' || template_[i] == '#') out[i] = d < decDigits.size() ? decDigits[d++] : '0';
  }
  std::string result = out;
  // Separators only between digits.
  for (size_t i = 0; i < intEnd; ++i) {
    if (template_[i] != ',') continue;
    bool digitBefore = false;
    for (size_t j = 0; j < i; ++j)
      if (isDigit(result[j])) digitBefore = true;
    if (!digitBefore) result[i] = ' ';
  }
  if (functions_.find('E') != std::string::npos) {
    for (size_t i = 0; i < result.size(); ++i) {
      if (template_[i] == ',' && result[i] == ',')
        result[i] = '.';
      else if (template_[i] == '.')
        result[i] = ',';
    }
  }
  return result;
}

void EditBuffer::renderSeparators() {
  if (type_ != Type::Number) return;
  const bool european = functions_.find('E') != std::string::npos;
  const size_t point = template_.find('.');
  const size_t intEnd = point == std::string::npos ? template_.size() : point;
  bool digitBefore = false;
  for (size_t i = 0; i < intEnd; ++i) {
    if (template_[i] == ',')
      buf_[i] = digitBefore ? (european ? '.' : ',') : ' ';
    else if (isDigit(buf_[i]))
      digitBefore = true;
  }
  if (point != std::string::npos) buf_[point] = european ? ',' : '.';
}

void EditBuffer::setValue(const Value& v) {
  value_ = v;
  changed_ = false;
  clearOnKey_ = false;
  buf_.assign(template_.size(), ' ');
  switch (type_) {
    case Type::Text: {
      const std::string* s = std::get_if<std::string>(&v);
      std::string text = s ? *s : std::string();
      const bool r = functions_.find('R') != std::string::npos;
      size_t k = 0;
      for (size_t i = 0; i < template_.size(); ++i) {
        if (editable(static_cast<int>(i))) {
          size_t src = r ? k++ : i;
          buf_[i] = src < text.size() ? text[src] : ' ';
        } else {
          buf_[i] = template_[i];
        }
      }
      break;
    }
    case Type::Number: {
      const double* n = std::get_if<double>(&v);
      buf_ = formatNumber(n ? *n : 0.0, true);
      break;
    }
    case Type::Date: {
      const Date* d = std::get_if<Date>(&v);
      for (size_t i = 0; i < template_.size(); ++i) buf_[i] = editable(static_cast<int>(i)) ? ' ' : template_[i];
      if (d && !d->empty()) {
        int y, m, dd;
        ymdFromDate(*d, y, m, dd);
        char tmp[16];
        std::snprintf(tmp, sizeof tmp, "%02d-%02d-%04d", dd, m, y);
        std::string t(tmp);
        for (size_t i = 0; i < buf_.size() && i < t.size(); ++i) buf_[i] = t[i];
      }
      break;
    }
    case Type::Logical: {
      const bool* b = std::get_if<bool>(&v);
      const bool yn = !template_.empty() && std::toupper(static_cast<unsigned char>(template_[0])) == 'Y';
      if (!buf_.empty()) buf_[0] = (b && *b) ? (yn ? 'Y' : 'T') : (yn ? 'N' : 'F');
      break;
    }
  }
  if (functions_.find('!') != std::string::npos) buf_ = host::upper1252(buf_);
  pos_ = std::max(0, nextEditable(0));
}

std::string EditBuffer::display() const {
  if (type_ != Type::Number) {
    std::string d = buf_;
    if (type_ == Type::Text) {
      // The part of the value beyond the template still shows.
      const std::string* s = std::get_if<std::string>(&value_);
      if (s && functions_.find('R') == std::string::npos && s->size() > template_.size() && !changed_)
        d += s->substr(template_.size());
    }
    return d;
  }
  const double n = std::get<double>(value_);
  if (functions_.find('Z') != std::string::npos && n == 0) return std::string(template_.size(), ' ');
  std::string out = formatNumber(n, false);
  if (functions_.find(')') != std::string::npos && n < 0) {
    size_t minus = out.find('-');
    if (minus != std::string::npos) out[minus] = '(';
    out += ')';
  }
  if (functions_.find('B') != std::string::npos) {
    size_t first = out.find_first_not_of(' ');
    if (first != std::string::npos) out = out.substr(first) + std::string(first, ' ');
  }
  return out;
}

void EditBuffer::begin() {
  setValue(value_);
  fresh_ = false;
  clearOnKey_ = type_ == Type::Number || functions_.find('K') != std::string::npos;
}

void EditBuffer::toDecimalPoint() {
  const size_t point = template_.find('.');
  if (point == std::string::npos) return;
  std::string digits;
  bool negative = false;
  for (size_t i = 0; i < point; ++i) {
    if (isDigit(buf_[i])) digits += buf_[i];
    if (buf_[i] == '-') negative = true;
  }
  int k = static_cast<int>(digits.size()) - 1;
  int firstDigit = -1;
  for (int i = static_cast<int>(point) - 1; i >= 0; --i) {
    if (!editable(i)) continue;
    if (k >= 0) {
      buf_[static_cast<size_t>(i)] = digits[static_cast<size_t>(k--)];
      firstDigit = i;
    } else
      buf_[static_cast<size_t>(i)] = ' ';
  }
  if (negative) {
    int at = prevEditable(firstDigit < 0 ? static_cast<int>(point) - 1 : firstDigit - 1);
    if (at >= 0) buf_[static_cast<size_t>(at)] = '-';
  }
  renderSeparators();
  int next = nextEditable(static_cast<int>(point) + 1);
  if (next >= 0) pos_ = next;
}

void EditBuffer::renderFresh() {
  const size_t point = template_.find('.');
  const int intEnd = static_cast<int>(point == std::string::npos ? template_.size() : point);
  int k = static_cast<int>(freshDigits_.size()) - 1;
  int firstDigit = intEnd;
  for (int i = intEnd - 1; i >= 0; --i) {
    if (!editable(i)) continue;
    if (k >= 0) {
      buf_[static_cast<size_t>(i)] = freshDigits_[static_cast<size_t>(k--)];
      firstDigit = i;
    } else
      buf_[static_cast<size_t>(i)] = ' ';
  }
  if (freshNegative_) {
    int at = prevEditable(firstDigit - 1);
    if (at >= 0) buf_[static_cast<size_t>(at)] = '-';
  }
  renderSeparators();
  pos_ = std::max(0, prevEditable(intEnd - 1));
}

bool EditBuffer::type(char c) {
  const char decimalKey = functions_.find('E') != std::string::npos ? ',' : '.';
  if (clearOnKey_) {
    clearOnKey_ = false;
    if (isDigit(c) || c == '-' || c == '+' || c == decimalKey || type_ != Type::Number) {
      for (size_t i = 0; i < buf_.size(); ++i)
        if (editable(static_cast<int>(i))) buf_[i] = ' ';
      if (type_ == Type::Number) {
        renderSeparators();
        fresh_ = true;
        freshDigits_.clear();
        freshNegative_ = false;
      }
      pos_ = std::max(0, nextEditable(0));
      changed_ = true;
    }
  }
  if (type_ == Type::Number && (c == decimalKey || (c == '.' && decimalKey == ','))) {
    fresh_ = false;
    toDecimalPoint();
    changed_ = true;
    return template_.find('.') != std::string::npos;
  }
  if (fresh_) {
    if (c == '-') {
      freshNegative_ = !freshNegative_;
      renderFresh();
      return true;
    }
    if (c == '+') return true;
    if (!isDigit(c)) return false;
    const size_t point = template_.find('.');
    const size_t intEnd = point == std::string::npos ? template_.size() : point;
    int capacity = 0;
    for (size_t i = 0; i < intEnd; ++i)
      if (editable(static_cast<int>(i))) ++capacity;
    if (freshDigits_ == "0") freshDigits_.clear();
    if (static_cast<int>(freshDigits_.size()) + 1 + (freshNegative_ ? 1 : 0) > capacity) return false;
    freshDigits_ += c;
    renderFresh();
    return true;
  }
  if (!editable(pos_)) return false;
  if (!accepts(pos_, c)) return false;
  if (gInsert) {
    // Shift the rest of this run of editable places one to the right.
    int runEnd = pos_;
    while (editable(runEnd + 1)) ++runEnd;
    for (int i = runEnd; i > pos_; --i) buf_[static_cast<size_t>(i)] = buf_[static_cast<size_t>(i - 1)];
  }
  buf_[static_cast<size_t>(pos_)] = c;
  changed_ = true;
  renderSeparators();
  int next = nextEditable(pos_ + 1);
  if (next >= 0)
    pos_ = next;
  else
    pos_ = static_cast<int>(buf_.size());  // past the end: the field is full
  return true;
}

bool EditBuffer::del() {
  if (!editable(pos_)) return false;
  clearOnKey_ = false;
  fresh_ = false;
  int runEnd = pos_;
  while (editable(runEnd + 1)) ++runEnd;
  for (int i = pos_; i < runEnd; ++i) buf_[static_cast<size_t>(i)] = buf_[static_cast<size_t>(i + 1)];
  buf_[static_cast<size_t>(runEnd)] = ' ';
  changed_ = true;
  renderSeparators();
  return true;
}

bool EditBuffer::backspace() {
  clearOnKey_ = false;
  if (fresh_) {
    if (freshDigits_.empty()) return false;
    freshDigits_.pop_back();
    renderFresh();
    changed_ = true;
    return true;
  }
  int prev = prevEditable(pos_ - 1);
  if (prev < 0) return false;
  pos_ = prev;
  return del();
}

void EditBuffer::home() {
  clearOnKey_ = false;
  fresh_ = false;
  pos_ = std::max(0, nextEditable(0));
}
int EditBuffer::endPosition() const {
  int last = -1;
  for (int i = 0; i < static_cast<int>(buf_.size()); ++i)
    if (editable(i) && buf_[static_cast<size_t>(i)] != ' ') last = i;
  const int next = nextEditable(last + 1);
  return next >= 0 ? next : static_cast<int>(buf_.size());
}
void EditBuffer::end() {
  clearOnKey_ = false;
  fresh_ = false;
  pos_ = endPosition();
}
void EditBuffer::left() {
  clearOnKey_ = false;
  fresh_ = false;
  int p = prevEditable(pos_ - 1);
  if (p >= 0) pos_ = p;
}
void EditBuffer::right() {
  clearOnKey_ = false;
  fresh_ = false;
  int n = nextEditable(pos_ + 1);
  if (n >= 0) pos_ = n;
}
void EditBuffer::moveTo(int pos) {
  fresh_ = false;
  pos = std::min(pos, endPosition());
  int n = nextEditable(pos);
  if (n >= 0)
    pos_ = n;
  else if (pos >= static_cast<int>(buf_.size()))
    pos_ = static_cast<int>(buf_.size());
  else if ((n = prevEditable(pos)) >= 0)
    pos_ = n;
}

bool EditBuffer::erase(int from, int to) {
  from = std::max(from, 0);
  to = std::min(to, static_cast<int>(buf_.size()));
  bool any = false;
  for (int i = from; i < to; ++i) any = any || editable(i);
  if (!any) return false;
  clearOnKey_ = false;
  changed_ = true;
  if (type_ == Type::Number) {
    const size_t point = template_.find('.');
    const int intEnd = static_cast<int>(point == std::string::npos ? template_.size() : point);
    freshDigits_.clear();
    freshNegative_ = false;
    for (int i = 0; i < intEnd; ++i) {
      if (i >= from && i < to) continue;
      const char c = buf_[static_cast<size_t>(i)];
      if (isDigit(c) && !(freshDigits_.empty() && c == '0')) freshDigits_ += c;
      if (c == '-') freshNegative_ = true;
    }
    for (int i = std::max(from, intEnd + 1); i < to; ++i)
      if (editable(i)) buf_[static_cast<size_t>(i)] = ' ';
    fresh_ = true;
    renderFresh();
    return true;
  }
  fresh_ = false;
  // Each run of editable places closes up over its erased part.
  for (int start = nextEditable(0); start >= 0;) {
    int end = start;
    while (editable(end + 1)) ++end;
    std::string kept;
    for (int i = start; i <= end; ++i)
      if (i < from || i >= to) kept += buf_[static_cast<size_t>(i)];
    kept.resize(static_cast<size_t>(end - start + 1), ' ');
    for (int i = start; i <= end; ++i) buf_[static_cast<size_t>(i)] = kept[static_cast<size_t>(i - start)];
    start = nextEditable(end + 1);
  }
  pos_ = nextEditable(from);
  if (pos_ < 0) pos_ = std::max(0, prevEditable(from));
  return true;
}

bool EditBuffer::valid() const {
  if (type_ != Type::Date) return true;
  std::string digits;
  for (char c : buf_)
    if (isDigit(c)) digits += c;
  if (digits.empty()) return true;
  if (digits.size() != 8) return false;
  int d = std::stoi(digits.substr(0, 2)), m = std::stoi(digits.substr(2, 2)), y = std::stoi(digits.substr(4));
  int y2, m2, d2;
  ymdFromDate(dateFromYmd(y, m, d), y2, m2, d2);
  return y2 == y && m2 == m && d2 == d;
}

Value EditBuffer::value() const {
  // An untouched field gives back what it was given (a number too wide for
  // its picture shows asterisks but keeps its value).
  if (!changed_) return value_;
  switch (type_) {
    case Type::Text: {
      std::string out;
      const bool r = functions_.find('R') != std::string::npos;
      for (size_t i = 0; i < buf_.size(); ++i)
        if (!r || editable(static_cast<int>(i))) out += buf_[i];
      const std::string* s = std::get_if<std::string>(&value_);
      size_t width = r ? out.size() : template_.size();
      if (s && s->size() > width && !r) out += s->substr(width);  // the part beyond the template
      return out;
    }
    case Type::Number: {
      const size_t point = template_.find('.');
      std::string text;
      bool negative = false;
      for (size_t i = 0; i < buf_.size(); ++i) {
        if (buf_[i] == '-')
          negative = true;
        else if (isDigit(buf_[i]))
          text += buf_[i];
        else if (i == point)
          text += '.';
      }
      double n = text.empty() || text == "." ? 0.0 : std::strtod(text.c_str(), nullptr);
      return negative ? -n : n;
    }
    case Type::Date: {
      if (!valid()) return Date{};
      std::string digits;
      for (char c : buf_)
        if (isDigit(c)) digits += c;
      if (digits.empty()) return Date{};
      return dateFromYmd(std::stoi(digits.substr(4)), std::stoi(digits.substr(2, 2)), std::stoi(digits.substr(0, 2)));
    }
    case Type::Logical:
      return !buf_.empty() && (buf_[0] == 'T' || buf_[0] == 'Y');
  }
  return {};
}

}  // namespace kit
