// A table of 16-bit handles for objects the platform keeps (windows, menus,
// GDI objects, modules, resources ...).
//
// A handle is never 0. Freed handles are handed out again only after the
// rest of the range has been used once ("late reuse"), so a stale handle
// kept by a caller rarely names a new object at once. The table stores
// pointers and does not own them: Remove() answers the pointer so the caller
// can delete it. A table of objects that live as long as the process is best
// allocated once and never destroyed (*new HandleTable<T>(...)), so that its
// objects stay reachable for leak checkers at exit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

template <typename T>
class HandleTable {
public:
    // Handles run from first to last in steps of step (first > 0).
    explicit HandleTable(uint16_t first = 1, uint16_t last = 0xFFFF, uint16_t step = 1)
        : first_(first == 0 ? 1 : first), step_(step == 0 ? 1 : step) {
        uint32_t lo = first_;
        uint32_t hi = last < lo ? lo : last;
        slots_.assign((hi - lo) / step_ + 1, nullptr);
    }

    // A new handle for obj, or 0 when the table is full or obj is null.
    uint16_t Add(T* obj) {
        if (obj == nullptr || count_ == slots_.size()) {
            return 0;
        }
        std::size_t n = slots_.size();
        for (std::size_t i = 0; i < n; ++i) {
            std::size_t idx = (cursor_ + i) % n;
            if (slots_[idx] == nullptr) {
                slots_[idx] = obj;
                cursor_ = (idx + 1) % n;
                ++count_;
                return ToHandle(idx);
            }
        }
        return 0;
    }

    // The object of handle h, or nullptr for 0, a stale or a foreign value.
    T* Get(uint16_t h) const {
        std::size_t idx;
        return ToIndex(h, idx) ? slots_[idx] : nullptr;
    }

    bool Contains(uint16_t h) const { return Get(h) != nullptr; }

    // Frees handle h and answers its object (nullptr when h was not in use).
    T* Remove(uint16_t h) {
        std::size_t idx;
        if (!ToIndex(h, idx) || slots_[idx] == nullptr) {
            return nullptr;
        }
        T* obj = slots_[idx];
        slots_[idx] = nullptr;
        --count_;
        return obj;
    }

    std::size_t Count() const { return count_; }
    std::size_t Capacity() const { return slots_.size(); }

    // Calls fn(handle, object) for every handle in use, in handle order.
    template <typename Fn>
    void ForEach(Fn fn) const {
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            if (slots_[i] != nullptr) {
                fn(ToHandle(i), slots_[i]);
            }
        }
    }

private:
    uint16_t ToHandle(std::size_t idx) const { return static_cast<uint16_t>(first_ + idx * step_); }
    bool ToIndex(uint16_t h, std::size_t& idx) const {
        if (h < first_ || (h - first_) % step_ != 0) {
            return false;
        }
        idx = static_cast<std::size_t>(h - first_) / step_;
        return idx < slots_.size();
    }

    uint16_t first_;
    uint16_t step_;
    std::vector<T*> slots_;
    std::size_t cursor_ = 0;
    std::size_t count_ = 0;
};
