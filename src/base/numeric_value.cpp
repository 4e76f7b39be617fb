/*
 * Turns a text into a double by walking it once with a Cursor that hides blanks, so the parsing
 * functions only ever see significant characters. A leading '&' sends the cursor to the
 * hexadecimal or octal reader; otherwise a sign is taken off and the decimal reader goes on from
 * the same cursor. Whatever follows the number stays unread.
 */
#include "base/numeric_value.h"

#include "base/ascii.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace nodalyx {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

/// Walks the text, passing over the blanks that may stand anywhere in a number.
class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) { passOverBlanks(); }
    // The end of the text reads as NUL, which is no digit, sign or marker, so the loops stop there
    // without a bounds check.
    char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
    void advance() {
        ++pos_;
        passOverBlanks();
    }

private:
    void passOverBlanks() {
        while (pos_ < text_.size() && isBlank(text_[pos_]))
            ++pos_;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

int digitValue(char c, int base) {
    c = asciiUpper(c);
    int value = -1;
    if (isDigit(c)) value = c - '0';
    if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    // A digit too large for the base gives -1 and ends the number: "&O18" is read as 1.
    return value < base ? value : -1;
}

double radixWholeNumber(Cursor& cursor, int base) {
    double value = 0;
    for (int digit = digitValue(cursor.peek(), base); digit >= 0;
         digit = digitValue(cursor.peek(), base)) {
        value = value * base + digit;
        cursor.advance();
    }
    return value;
}

void appendDigits(Cursor& cursor, std::string& out) {
    while (isDigit(cursor.peek())) {
        out += cursor.peek();
        cursor.advance();
    }
}

/// Decimal number after the sign: gathers the digits into a plain text so that the
/// conversion to binary is correctly rounded.
double decimalNumber(Cursor& cursor) {
    std::string digits;
    appendDigits(cursor, digits);
    if (cursor.peek() == '.') {
        digits += '.';
        cursor.advance();
        appendDigits(cursor, digits);
    }
    if (digits.empty() || digits == ".") return 0;
    char marker = asciiUpper(cursor.peek());
    if (marker == 'E' || marker == 'D') {
        cursor.advance();
        // The exponent is always written with "e", because strtod does not take the D marker:
        // "1D3" becomes "1e3", which is 1000.
        std::string exponent = "e";
        char sign = cursor.peek();
        if (sign == '+' || sign == '-') {
            exponent += sign;
            cursor.advance();
        }
        std::string exponentDigits;
        appendDigits(cursor, exponentDigits);
        // A marker with no digits after it is dropped together with its sign, so "5E+" gives 5.
        if (!exponentDigits.empty()) digits += exponent + exponentDigits;
    }
    return std::strtod(digits.c_str(), nullptr);
}

}  // namespace

double numericValue(std::string_view text) {
    Cursor cursor(text);
    if (cursor.peek() == '&') {
        cursor.advance();
        char kind = asciiUpper(cursor.peek());
        if (kind == 'H') {
            cursor.advance();
            return radixWholeNumber(cursor, 16);
        }
        if (kind == 'O') cursor.advance();
        return radixWholeNumber(cursor, 8);
    }
    bool negative = false;
    if (cursor.peek() == '+' || cursor.peek() == '-') {
        negative = cursor.peek() == '-';
        cursor.advance();
    }
    double value = decimalNumber(cursor);
    // A negative zero would print as "-0" and is the same number to every comparison.
    if (value == 0) return 0;
    return negative ? -value : value;
}

}  // namespace nodalyx
