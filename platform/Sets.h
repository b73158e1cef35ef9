// The class library's "set of" an enumeration: a small bit set over an enum
// whose values are 0..31. Value type; any thread.
#pragma once

#include <cstdint>
#include <initializer_list>

template <typename E>
class TSet {
 public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> items) {
    for (E item : items) bits_ |= bit(item);
  }

  constexpr bool Contains(E item) const { return (bits_ & bit(item)) != 0; }
  constexpr bool Empty() const { return bits_ == 0; }
  // Set union with one element and set difference, as the class library's << and >>.
  constexpr TSet operator<<(E item) const { return FromBits(bits_ | bit(item)); }
  constexpr TSet operator>>(E item) const { return FromBits(bits_ & ~bit(item)); }
  constexpr TSet& operator<<=(E item) { bits_ |= bit(item); return *this; }
  constexpr TSet& operator>>=(E item) { bits_ &= ~bit(item); return *this; }
  constexpr bool operator==(const TSet&) const = default;
  constexpr std::uint32_t u32GetBits() const { return bits_; }
  static constexpr TSet FromBits(std::uint32_t bits) {
    TSet set;
    set.bits_ = bits;
    return set;
  }

 private:
  static constexpr std::uint32_t bit(E item) {
    return std::uint32_t{1} << (static_cast<std::uint32_t>(item) & 31u);
  }
  std::uint32_t bits_ = 0;
};
