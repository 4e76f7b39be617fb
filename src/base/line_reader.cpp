#include "base/line_reader.h"

#include "base/run_error.h"

#include <algorithm>

namespace nodalyx {

namespace {
constexpr int carriageReturn = '\r';
constexpr int lineFeed = '\n';
constexpr int ctrlZ = 26;

/// NUL, CR, LF and Ctrl-Z; every other byte is ordinary text.
bool hasRuleOfItsOwn(char c) {
    return c == 0 || c == carriageReturn || c == lineFeed || c == ctrlZ;
}

/// Where the run of ordinary characters from `from` ends: at a character with a rule of its
/// own, or at `to`.
const char* endOfOrdinaryText(const char* from, const char* to) {
    while (from < to && !hasRuleOfItsOwn(*from))
        ++from;
    return from;
}

std::size_t lengthWithoutTrailingSpaces(std::string_view text) {
    std::size_t last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? 0 : last + 1;
}
}  // namespace

LineReader::LineReader(std::unique_ptr<TextFile> file) : file_(std::move(file)) {}

int LineReader::peekByte() {
    if (ended_) return endOfFile;
    if (begin_ == end_) {
        bufferOffset_ += end_;
        begin_ = 0;
        end_ = file_->read(buffer_);
        if (end_ == 0) {
            ended_ = true;
            return endOfFile;
        }
    }
    int c = static_cast<unsigned char>(buffer_[begin_]);
    if (c == ctrlZ) {
        ended_ = true;
        return endOfFile;
    }
    return c;
}

int LineReader::nextByte() {
    int c = peekByte();
    if (c != endOfFile) ++begin_;
    return c;
}

bool LineReader::atEnd() {
    return peekByte() == endOfFile;
}

std::string_view LineReader::nextLine(LineKeep keep) {
    if (atEnd()) {
        throw RunError(errc::inputPastEndOfFile,
                       "reading a line of " + std::string(file_->pathAsWritten()) + " (host path " +
                           std::string(file_->hostPath()) + "): the file has no more lines");
    }
    const std::uint64_t start = consumed();
    std::string_view line = takeLine(keep);
    file_->checkLocks(start, consumed() - start);
    return line;
}

/// The next line gathered piece by piece, reading on as far as it goes: each run of ordinary
/// text at once, each character with a rule of its own by that rule.
std::string_view LineReader::takeLine(LineKeep keep) {
    gathered_.clear();
    lineLength_ = 0;
    trimmedLength_ = 0;
    for (int c = peekByte(); c != endOfFile; c = peekByte()) {
        const char* from = buffer_.data() + begin_;
        const char* stop = endOfOrdinaryText(from, buffer_.data() + end_);
        if (stop > from) {
            std::string_view text(from, static_cast<std::size_t>(stop - from));
            gather(text, keep);
            begin_ += text.size();
            continue;
        }
        nextByte();
        if (c == '\0') continue;
        if (c == carriageReturn) {
            sawCarriageReturn_ = true;
            if (peekByte() == lineFeed) {
                nextByte();
                sawLineFeed_ = true;
            }
            break;
        }
        // A line feed is text, and so is a carriage return right after it.
        sawLineFeed_ = true;
        char text[2] = {static_cast<char>(c), 0};
        std::size_t n = 1;
        if (peekByte() == carriageReturn) {
            sawCarriageReturn_ = true;
            text[n++] = static_cast<char>(nextByte());
        }
        gather({text, n}, keep);
    }
    return gathered_;
}

/// Counts a piece of the line being gathered and keeps as much of it as `keep` says; `keep`
/// is widened once the line is as long as it first says.
void LineReader::gather(std::string_view text, LineKeep& keep) {
    if (std::size_t trimmed = lengthWithoutTrailingSpaces(text); trimmed > 0) {
        trimmedLength_ = lineLength_ + trimmed;
    }
    lineLength_ += text.size();
    while (!text.empty()) {
        if (gathered_.size() >= keep.keep) {
            if (keep.widen == nullptr) return;
            keep.keep = std::max(keep.keep, keep.widen(gathered_));
            keep.widen = nullptr;
            continue;
        }
        std::size_t take = std::min(text.size(), keep.keep - gathered_.size());
        gathered_.append(text.substr(0, take));
        text.remove_prefix(take);
    }
}

}  // namespace nodalyx
