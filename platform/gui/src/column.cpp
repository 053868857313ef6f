#include "gui/column.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kit {

// --- VectorRows --------------------------------------------------------------

int VectorRows::width(long row) const {
    if (row < 1 || row > count()) return 0;
    return static_cast<int>(rows_[static_cast<size_t>(row - 1)].size());
}

GridValue VectorRows::get(long row, int col) const {
    if (col < 1 || col > width(row)) return {};
    return rows_[static_cast<size_t>(row - 1)][static_cast<size_t>(col - 1)];
}

void VectorRows::set(long row, int col, const GridValue& v) {
    if (col < 1 || col > width(row)) return;
    rows_[static_cast<size_t>(row - 1)][static_cast<size_t>(col - 1)] = v;
}

// --- pictures ----------------------------------------------------------------

namespace {

PictureFormatter& formatterSlot() {
    static PictureFormatter f;
    return f;
}

struct Picture {
    std::string functions;  // letters after '@'
    std::string mask;       // template after the functions
    bool has(char c) const { return functions.find(c) != std::string::npos; }
};

Picture splitPicture(const std::string& pic) {
    Picture p;
    if (!pic.empty() && pic[0] == '@') {
        size_t sp = pic.find(' ');
        p.functions = pic.substr(1, sp == std::string::npos ? std::string::npos : sp - 1);
        for (char& c : p.functions) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (sp != std::string::npos) p.mask = pic.substr(sp + 1);
    } else {
        p.mask = pic;
    }
    return p;
}

// Civil date from a Julian day number (Fliegel and Van Flandern).
void civil(std::int32_t jd, int& y, int& m, int& d) {
    long l = jd + 68569;
    long n = 4 * l / 146097;
    l = l - (146097 * n + 3) / 4;
    long i = 4000 * (l + 1) / 1461001;
    l = l - 1461 * i / 4 + 31;
    long j = 80 * l / 2447;
    d = static_cast<int>(l - 2447 * j / 80);
    l = j / 11;
    m = static_cast<int>(j + 2 - 12 * l);
    y = static_cast<int>(100 * (n - 49) + i + l);
}

std::string formatNumber(double v, const Picture& p) {
    if (p.has('Z') && v == 0) return std::string(p.mask.size(), ' ');
    std::string mask = p.mask;
    if (mask.empty()) {
        // No template: whole numbers as such, others with two decimals.
        char buf[64];
        if (v == std::floor(v) && std::fabs(v) < 1e15)
            std::snprintf(buf, sizeof buf, "%.0f", v);
        else
            std::snprintf(buf, sizeof buf, "%.2f", v);
        return buf;
    }
    size_t dot = mask.find('.');
    int decimals = 0;
    if (dot != std::string::npos)
        for (size_t i = dot + 1; i < mask.size(); ++i)
            if (mask[i] == '9' || mask[i] == '#') ++decimals;
    bool neg = v < 0;
    char digitsBuf[64];
    std::snprintf(digitsBuf, sizeof digitsBuf, "%.*f", decimals, std::fabs(v));
    std::string digits(digitsBuf);
    std::string intPart = digits.substr(0, digits.find('.'));
    std::string decPart = decimals ? digits.substr(digits.find('.') + 1) : std::string();
    if (intPart == "0") intPart.clear();

    std::string out(mask.size(), ' ');
    // Integer side, filled from the right.
    size_t intEnd = dot == std::string::npos ? mask.size() : dot;
    long k = static_cast<long>(intPart.size()) - 1;
    long firstDigitPos = -1;
    for (long i = static_cast<long>(intEnd) - 1; i >= 0; --i) {
        char m = mask[static_cast<size_t>(i)];
        if (m == '9' || m == '#') {
            if (k >= 0) {
                out[static_cast<size_t>(i)] = intPart[static_cast<size_t>(k--)];
                firstDigitPos = i;
            }
        } else if (m == ',') {
            out[static_cast<size_t>(i)] = k >= 0 ? ',' : ' ';
        } else {
            out[static_cast<size_t>(i)] = m;
        }
    }
    if (k >= 0) return std::string(mask.size(), '*');  // does not fit
    if (intPart.empty() && decimals == 0) {
        // Zero still shows one digit at the last integer position.
        for (long i = static_cast<long>(intEnd) - 1; i >= 0; --i)
            if (mask[static_cast<size_t>(i)] == '9' || mask[static_cast<size_t>(i)] == '#') {
                out[static_cast<size_t>(i)] = '0';
                firstDigitPos = i;
                break;
            }
    }
    if (dot != std::string::npos) {
        out[dot] = '.';
        size_t d = 0;
        for (size_t i = dot + 1; i < mask.size(); ++i) {
            char m = mask[i];
            out[i] = (m == '9' || m == '#') && d < decPart.size() ? decPart[d++] : m;
        }
        if (firstDigitPos < 0) firstDigitPos = static_cast<long>(dot);
    }
    if (p.has('E'))
        for (char& c : out) c = c == ',' ? '.' : c == '.' ? ',' : c;
    if (neg && v != 0) {
        bool paren = p.has(')') || p.has('(');
        std::string body = out;
        size_t lead = body.find_first_not_of(' ');
        if (lead == std::string::npos) lead = body.size();
        if (paren) {
            if (lead == 0) return std::string(mask.size(), '*');
            body[lead - 1] = '(';
            body += ')';
        } else {
            if (lead == 0) return std::string(mask.size(), '*');
            body[lead - 1] = '-';
        }
        return body;
    }
    return out;
}

}  // namespace

void setPictureFormatter(PictureFormatter f) { formatterSlot() = std::move(f); }

std::string formatValue(const GridValue& v, const std::string& picture) {
    if (formatterSlot()) return formatterSlot()(v, picture);
    return builtinFormat(v, picture);
}

std::string builtinFormat(const GridValue& v, const std::string& picture) {
    Picture p = splitPicture(picture);
    if (const auto* n = std::get_if<double>(&v)) return formatNumber(*n, p);
    if (const auto* s = std::get_if<std::string>(&v)) {
        std::string out = *s;
        bool upper = p.has('!');
        if (!p.mask.empty()) {
            // Template characters other than the placeholders are inserted (@R) or overlaid.
            std::string t;
            size_t k = 0;
            for (char m : p.mask) {
                bool place = m == 'X' || m == '9' || m == '!' || m == 'A' || m == 'N' || m == '#';
                if (place) {
                    char c = k < out.size() ? out[k++] : ' ';
                    if (m == '!') c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                    t += c;
                } else {
                    t += m;
                    if (!p.has('R')) ++k;
                }
            }
            out = t;
        }
        if (upper)
            for (char& c : out)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return out;
    }
    if (const auto* b = std::get_if<bool>(&v)) return *b ? "T" : "F";
    if (const auto* d = std::get_if<GridDate>(&v)) {
        if (d->julian == 0) return "  -  -    ";
        int y, m, dd;
        civil(d->julian, y, m, dd);
        char buf[16];
        std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", dd, m, y);
        return buf;
    }
    return {};
}

bool parseTyped(const std::string& text, const GridValue& like, const std::string& picture, GridValue& out) {
    Picture p = splitPicture(picture);
    if (std::holds_alternative<double>(like)) {
        std::string t;
        bool neg = false;
        char group = p.has('E') ? '.' : ',';
        char point = p.has('E') ? ',' : '.';
        for (char c : text) {
            if (c == ' ' || c == group) continue;
            if (c == '(' || c == ')' || c == '-') { neg = neg || c != ')'; continue; }
            if (c == point) { t += '.'; continue; }
            if (c == '+') continue;
            if (c < '0' || c > '9') return false;
            t += c;
        }
        if (t.empty() || t == ".") { out = 0.0; return true; }
        char* end = nullptr;
        double v = std::strtod(t.c_str(), &end);
        if (end == nullptr || *end != '\0') return false;
        out = neg ? -v : v;
        return true;
    }
    if (std::holds_alternative<bool>(like)) {
        if (text.empty()) return false;
        char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
        if (c == 'T' || c == 'Y' || c == 'S') { out = true; return true; }
        if (c == 'F' || c == 'N') { out = false; return true; }
        return false;
    }
    if (std::holds_alternative<GridDate>(like)) {
        int d = 0, m = 0, y = 0;
        std::string digits;
        for (char c : text)
            if (c >= '0' && c <= '9') digits += c;
        if (digits.empty()) { out = GridDate{}; return true; }
        if (digits.size() != 8) return false;
        d = std::atoi(digits.substr(0, 2).c_str());
        m = std::atoi(digits.substr(2, 2).c_str());
        y = std::atoi(digits.substr(4, 4).c_str());
        if (m < 1 || m > 12 || d < 1 || d > 31) return false;
        // Julian day number of a civil date (Fliegel and Van Flandern).
        long a = (14 - m) / 12, yy = y + 4800 - a, mm = m + 12 * a - 3;
        long jd = d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
        int cy, cm, cd;
        civil(static_cast<std::int32_t>(jd), cy, cm, cd);
        if (cd != d || cm != m) return false;  // 31-02 and the like
        out = GridDate{static_cast<std::int32_t>(jd)};
        return true;
    }
    std::string s = text;
    if (p.has('!'))
        for (char& c : s)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    out = s;
    return true;
}

// --- TSColumn ----------------------------------------------------------------

TSColumn::TSColumn(std::string heading, std::function<GridValue()> data, std::string picture, Align align,
                   int width)
    : cHeading(std::move(heading)), bData(std::move(data)), cPicture(std::move(picture)), nAlign(align),
      nWidth(width) {}

std::shared_ptr<TSColumn> TSColumn::Element(int element, std::string heading, int width, Align align,
                                            std::string picture) {
    auto c = std::make_shared<TSColumn>();
    c->cHeading = std::move(heading);
    c->nArrayCol = element;
    c->nWidth = width;
    c->nAlign = align;
    c->cPicture = std::move(picture);
    return c;
}

}  // namespace kit
