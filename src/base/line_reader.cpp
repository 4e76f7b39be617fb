#include "base/line_reader.h"

#include "base/run_error.h"

namespace nodalyx {

namespace {
constexpr int carriageReturn = '\r';
constexpr int lineFeed = '\n';
constexpr int ctrlZ = 26;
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

std::string LineReader::readLine() {
    if (atEnd()) {
        throw RunError(errc::inputPastEndOfFile, "reading a line of " + shownText(pathAsWritten_) +
                                                     " (host path " + shownText(file_->hostPath()) +
                                                     "): the file has no more lines");
    }
    std::uint64_t start = consumed();
    std::string line;
    for (int c = nextByte(); c != endOfFile; c = nextByte()) {
        if (c == '\0') continue;
        if (c == carriageReturn) {
            if (peekByte() == lineFeed) nextByte();
            break;
        }
        line += static_cast<char>(c);
        if (c == lineFeed && peekByte() == carriageReturn) line += static_cast<char>(nextByte());
    }
    file_->checkLocks(start, consumed() - start);
    return line;
}

}  // namespace nodalyx
