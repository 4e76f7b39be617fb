#include "base/line_reader.h"

#include "base/run_error.h"

#include <algorithm>

namespace nodalyx {

namespace {
constexpr int carriageReturn = '\r';
constexpr int lineFeed = '\n';
constexpr int ctrlZ = 26;

/// NUL, CR, LF and Ctrl-Z; every byte above Ctrl-Z is ordinary text.
bool hasRuleOfItsOwn(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= ctrlZ &&
           (byte == 0 || byte == carriageReturn || byte == lineFeed || byte == ctrlZ);
}
}  // namespace

LineReader::LineReader(std::unique_ptr<TextFile> file, std::string pathAsWritten)
    : file_(std::move(file)), pathAsWritten_(std::move(pathAsWritten)) {}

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

std::string LineReader::readLine(LineKeep keep) {
    if (atEnd()) {
        throw RunError(errc::inputPastEndOfFile, "reading a line of " + pathAsWritten_ +
                                                     " (host path " + file_->hostPath() +
                                                     "): the file has no more lines");
    }
    std::uint64_t start = consumed();
    std::string line;
    std::uint64_t length = 0;
    std::uint64_t trimmed = 0;
    auto add = [&](const char* text, std::size_t n) {
        for (std::size_t i = n; i > 0; --i) {
            if (text[i - 1] != ' ') {
                trimmed = length + i;
                break;
            }
        }
        length += n;
        while (n > 0) {
            if (line.size() >= keep.keep) {
                if (keep.widen == nullptr) break;
                keep.keep = std::max(keep.keep, keep.widen(line));
                keep.widen = nullptr;
                continue;
            }
            std::size_t take = std::min(n, keep.keep - line.size());
            line.append(text, take);
            text += take;
            n -= take;
        }
    };
    for (int c = peekByte(); c != endOfFile; c = peekByte()) {
        // The run of ordinary characters up to the next one with a rule of its own.
        const char* from = buffer_.data() + begin_;
        const char* to = buffer_.data() + end_;
        const char* stop = from;
        while (stop < to && !hasRuleOfItsOwn(*stop))
            ++stop;
        if (stop > from) {
            add(from, static_cast<std::size_t>(stop - from));
            begin_ += static_cast<std::size_t>(stop - from);
            continue;
        }
        nextByte();
        if (c == '\0') continue;
        if (c == carriageReturn) {
            if (peekByte() == lineFeed) nextByte();
            break;
        }
        // A line feed is text, and so is a carriage return right after it.
        char text[2] = {static_cast<char>(c), 0};
        std::size_t n = 1;
        if (peekByte() == carriageReturn) text[n++] = static_cast<char>(nextByte());
        add(text, n);
    }
    lineLength_ = length;
    trimmedLength_ = trimmed;
    file_->checkLocks(start, consumed() - start);
    return line;
}

}  // namespace nodalyx
