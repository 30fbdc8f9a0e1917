#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <utility>

namespace naroze::records {

// A growing run of bytes that is written in place: the output of many records
// without a check and a call for every character.
class TextBuffer {
public:
    TextBuffer() = default;
    // A buffer moved from is empty, with no room.
    TextBuffer(TextBuffer&& other) noexcept
        : data_(std::move(other.data_)),
          size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)) {}
    TextBuffer& operator=(TextBuffer&& other) noexcept {
        data_ = std::move(other.data_);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        return *this;
    }

    // Space for at least `n` more bytes, to be taken with commit.
    char* room(std::size_t n) {
        if (capacity_ - size_ < n) grow(n);
        return data_.get() + size_;
    }
    void commit(std::size_t n) { size_ += n; }
    void reserve(std::size_t n) { room(n); }

    void append(std::string_view text) {
        if (text.empty()) return;  // an empty view may have no data at all
        std::memcpy(room(text.size()), text.data(), text.size());
        size_ += text.size();
    }
    void append(char c) {
        *room(1) = c;
        ++size_;
    }

    std::string_view view() const { return {data_.get(), size_}; }
    std::string_view since(std::size_t start) const { return view().substr(start); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear() { size_ = 0; }
    // Keeps the first `size` bytes.
    void truncate(std::size_t size) { size_ = size; }

private:
    // In place where the system can: a large block's pages are moved, not copied.
    void grow(std::size_t n) {
        std::size_t capacity = capacity_ == 0 ? 4096 : capacity_;
        while (capacity - size_ < n) capacity *= 2;
        void* const data = std::realloc(data_.get(), capacity);
        if (data == nullptr) throw std::bad_alloc();
        static_cast<void>(data_.release());
        data_.reset(static_cast<char*>(data));
        capacity_ = capacity;
    }

    struct Free {
        void operator()(char* data) const { std::free(data); }
    };
    std::unique_ptr<char, Free> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace naroze::records
