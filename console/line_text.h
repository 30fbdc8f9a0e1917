#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

namespace naroze {

// The text of one input line, of any length. It grows by a sixteenth at a time
// through realloc, which moves a large block by remapping its pages rather than
// copying them, so a line needs little more memory than its own size.
class LineText {
public:
    LineText() = default;
    LineText(const LineText&) = delete;
    LineText& operator=(const LineText&) = delete;
    LineText(LineText&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)),
          size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)) {}
    LineText& operator=(LineText&& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
        return *this;
    }
    ~LineText() { std::free(data_); }

    std::string_view view() const { return {data_ == nullptr ? "" : data_, size_}; }

    // False when the memory runs out; the text is then unchanged.
    bool append(const char* bytes, std::size_t n) {
        if (n == 0) return true;
        if (n > capacity_ - size_ && !grow(n)) return false;
        std::memcpy(data_ + size_, bytes, n);
        size_ += n;
        return true;
    }

    void release() {
        std::free(std::exchange(data_, nullptr));
        size_ = capacity_ = 0;
    }

private:
    bool grow(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / 2 - size_) return false;
        std::size_t capacity = capacity_ + capacity_ / 16;
        if (capacity < size_ + n) capacity = size_ + n;
        if (capacity < 256) capacity = 256;
        void* grown = std::realloc(data_, capacity);
        if (grown == nullptr) return false;
        data_ = static_cast<char*>(grown);
        capacity_ = capacity;
        return true;
    }

    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace naroze
