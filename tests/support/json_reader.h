// A small JSON reader for the tests of the web status.
#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace nodalyx::testing {

/// A JSON value read back from text, strictly: anything that is not valid JSON throws.
struct Json {
    // Tells which of the fields below holds the value; the others keep their defaults.
    enum class Kind { null, boolean, number, string, array, object } kind = Kind::null;
    bool boolean = false;
    double number = 0;
    std::string string;
    std::vector<Json> array;
    std::map<std::string, Json> object;

    // at() throws std::out_of_range for a missing key instead of adding it. A value that is no
    // object has an empty map, so asking it for a key throws too.
    const Json& operator[](const std::string& key) const { return object.at(key); }
    const Json& operator[](std::size_t i) const { return array.at(i); }
};

// A recursive descent reader: value() looks at the first character to choose the kind and calls
// itself for the members of arrays and objects. All methods share the position at_ and leave it
// just past what they have read, so the order of the calls is the grammar. The first error throws,
// and no partial value is returned.
class JsonReader {
public:
    static Json parse(std::string_view text) {
        JsonReader r(text);
        Json value = r.value();
        // Blanks may follow the value, but nothing else: "1 2" stops at offset 2 of 3 and fails.
        r.blanks();
        if (r.at_ != text.size()) r.fail("text after the value");
        return value;
    }

private:
    explicit JsonReader(std::string_view text) : text_(text) {}

    // The offset is the reader's position, which is already one past the offending character when
    // next() has read it.
    [[noreturn]] void fail(const std::string& why) {
        throw std::runtime_error("invalid JSON at " + std::to_string(at_) + ": " + why);
    }
    void blanks() {
        while (at_ < text_.size() &&
               std::string_view(" \t\r\n").find(text_[at_]) != std::string_view::npos)
            ++at_;
    }
    char next() {
        if (at_ >= text_.size()) fail("unexpected end");
        return text_[at_++];
    }
    void expect(std::string_view word) {
        // Near the end of the text substr gives a shorter piece, so a cut-off "tru" is unequal and
        // fails. What follows the word is left to the caller to check.
        if (text_.substr(at_, word.size()) != word) fail("expected " + std::string(word));
        at_ += word.size();
    }
    Json value() {
        blanks();
        Json v;
        if (at_ >= text_.size()) fail("no value");
        char c = text_[at_];
        if (c == '{') {
            v.kind = Json::Kind::object;
            ++at_;
            blanks();
            // The empty object is settled before the loop, because the loop insists on a key. For
            // the same reason a comma before the closing brace is refused.
            if (text_[at_] == '}') return ++at_, v;
            for (;;) {
                blanks();
                if (next() != '"') fail("expected a key");
                std::string key = stringBody();
                blanks();
                if (next() != ':') fail("expected ':'");
                // A key that occurs twice keeps its last value.
                v.object[key] = value();
                blanks();
                char d = next();
                if (d == '}') return v;
                if (d != ',') fail("expected ',' or '}'");
            }
        }
        if (c == '[') {
            v.kind = Json::Kind::array;
            ++at_;
            blanks();
            if (text_[at_] == ']') return ++at_, v;
            for (;;) {
                // After a comma a value must follow: in "[1,]" value() meets the bracket, finds no
                // number there and fails.
                v.array.push_back(value());
                blanks();
                char d = next();
                if (d == ']') return v;
                if (d != ',') fail("expected ',' or ']'");
            }
        }
        if (c == '"') {
            ++at_;
            v.kind = Json::Kind::string;
            v.string = stringBody();
            return v;
        }
        // The comma operator runs expect() first, so a misspelt word throws before the kind is
        // set.
        if (c == 't') return expect("true"), v.kind = Json::Kind::boolean, v.boolean = true, v;
        if (c == 'f') return expect("false"), v.kind = Json::Kind::boolean, v;
        if (c == 'n') return expect("null"), v;
        // Whatever is left must be a number. Its characters are gathered first and then converted
        // together, so "-12.5e3" gives -12500.
        std::size_t start = at_;
        if (text_[at_] == '-') ++at_;
        while (at_ < text_.size() &&
               std::string_view("0123456789.eE+-").find(text_[at_]) != std::string_view::npos)
            ++at_;
        if (start == at_) fail("unexpected character");
        v.kind = Json::Kind::number;
        v.number = std::stod(std::string(text_.substr(start, at_ - start)));
        return v;
    }
    // Starts just after the opening quote and takes the closing one too. Keys and string values
    // both come through here.
    std::string stringBody() {
        std::string out;
        for (;;) {
            // Unsigned, so that UTF-8 bytes of 0x80 and above do not count as control characters
            // below.
            auto c = static_cast<unsigned char>(next());
            if (c == '"') return out;
            if (c < 0x20) fail("control character in a string");
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            char e = next();
            switch (e) {
                case '"':
                case '\\':
                case '/':
                    out += e;
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u':
                    appendUtf8(out, hex4());
                    break;
                default:
                    fail("bad escape");
            }
        }
    }
    // Each digit moves the earlier ones up four bits, so "00e9" gives 0xE9; exactly four digits
    // are taken, in either case.
    unsigned hex4() {
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            char c = next();
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= c - '0';
            else if (c >= 'a' && c <= 'f')
                v |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                v |= c - 'A' + 10;
            else
                fail("bad \\u escape");
        }
        return v;
    }
    // Four hex digits reach at most 0xFFFF, so three bytes are the longest form. 0xE9 takes two:
    // 0xC0 | 3 and 0x80 | 0x29, which are 0xC3 0xA9.
    static void appendUtf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // A view, so the text given to parse() must last until it returns; the strings in the result
    // are copies.
    std::string_view text_;
    std::size_t at_ = 0;
};

/// Whether a byte string is well-formed UTF-8.
inline bool isUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        // The leading bits of the first byte give the character's length: 0xC3 >> 5 is 6, so two
        // bytes. A continuation byte in first place matches none of the patterns and gives 0.
        std::size_t n = c < 0x80         ? 1
                        : (c >> 5) == 6  ? 2
                        : (c >> 4) == 14 ? 3
                        : (c >> 3) == 30 ? 4
                                         : 0;
        // This also catches a character cut off by the end of the string, before the loop below
        // reads its remaining bytes.
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k) {
            // Continuation bytes have the form 10xxxxxx, so their top two bits are 2.
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        }
        i += n;
    }
    return true;
}

}  // namespace nodalyx::testing
