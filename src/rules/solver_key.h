// The parts of a board's key that the solver's search shares with `stateKey`: the writer and what it writes.
#pragma once

#include "board/board_state.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quarro::board_key {

// Writes the key in a compact form: whole numbers as variable-length bytes (small ones, which most
// are, take one), positions in thousandths of a unit, flags packed into bits, and the objects by
// their place in the state's own lists (a character or a piece also writes its id, so two states
// of one board that list other objects cannot meet).
class KeyWriter {
  public:
    explicit KeyWriter(std::string& out) : out_(out) {}

    void number(int64_t value) {
        // Zig-zag, so that small negative numbers stay short too.
        uint64_t v = (static_cast<uint64_t>(value) << 1) ^ static_cast<uint64_t>(value >> 63);
        while (v >= 0x80) {
            out_.push_back(static_cast<char>((v & 0x7F) | 0x80));
            v >>= 7;
        }
        out_.push_back(static_cast<char>(v));
    }
    void count(size_t n) { number(static_cast<int64_t>(n)); }
    // Positions at rest sit on the grid; a thousandth of a unit tells any two apart that the rules do.
    void position(float value) { number(std::lround(static_cast<double>(value) * 1000.0)); }
    void position(Vec3 v) {
        position(v.x);
        position(v.y);
        position(v.z);
    }
    void positions(const std::vector<Vec3>& list) {
        count(list.size());
        for (Vec3 v : list)
            position(v);
    }
    // Up to 64 flags, in one number.
    class Flags {
      public:
        Flags& operator<<(bool flag) {
            bits_ |= static_cast<uint64_t>(flag) << n_++;
            return *this;
        }
        int64_t value() const { return static_cast<int64_t>(bits_); }

      private:
        uint64_t bits_ = 0;
        int n_ = 0;
    };
    void flags(const Flags& f) { number(f.value()); }
    void waypoint(const BoardState& state, int32_t index) {
        if (index < 0) {
            number(-1);
            return;
        }
        const BoardState::Waypoint& w = state.waypoints()[static_cast<size_t>(index)];
        number(w.cubeId);
        position(w.position);
    }
    void waypoints(const BoardState& state, const std::vector<int32_t>& indices) {
        count(indices.size());
        for (int32_t i : indices)
            waypoint(state, i);
    }
    void bytes(const std::string& text) { out_.append(text); }

  private:
    std::string& out_;
};

// The objects of a state by their place in its lists, for the cells of the grid and the pushed
// pieces; sorted by address once per key.
class KeyObjects {
  public:
    void index(const BoardState& state) {
        // States of one search list the same objects: sorted again only when the list differs.
        const size_t n = state.pieces().size() + state.characters().size();
        bool same = listed_.size() == n;
        if (same) {
            for (size_t i = 0; same && i < state.pieces().size(); ++i)
                same = listed_[i] == state.pieces()[i].object.get();
            for (size_t i = 0; same && i < state.characters().size(); ++i)
                same = listed_[state.pieces().size() + i] == state.characters()[i].object.get();
        }
        if (same) return;
        listed_.clear();
        entries_.clear();
        for (size_t i = 0; i < state.pieces().size(); ++i) {
            listed_.push_back(state.pieces()[i].object.get());
            entries_.push_back({listed_.back(), static_cast<int64_t>(i) + 1});
        }
        for (size_t i = 0; i < state.characters().size(); ++i) {
            listed_.push_back(state.characters()[i].object.get());
            entries_.push_back({listed_.back(), -static_cast<int64_t>(i) - 1});
        }
        std::sort(entries_.begin(), entries_.end());
    }
    // 0 for no object, the place + 1 for a piece of the state, minus the place + 1 for a character,
    // and for anything else (which no rule puts there) its address, beyond every place.
    int64_t of(const GameObject* object) const {
        if (!object) return 0;
        const auto found = std::lower_bound(entries_.begin(), entries_.end(), Entry{object, INT64_MIN});
        if (found != entries_.end() && found->object == object) return found->index;
        return static_cast<int64_t>(reinterpret_cast<uintptr_t>(object) >> 1) + (int64_t{1} << 62);
    }

  private:
    struct Entry {
        const GameObject* object;
        int64_t index;
        bool operator<(const Entry& o) const {
            return object != o.object ? std::less<const GameObject*>()(object, o.object) : index < o.index;
        }
    };
    std::vector<Entry> entries_;
    // The objects the entries were made from, pieces then characters, in the state's order.
    std::vector<const GameObject*> listed_;
};

// A character's values, a piece's values, and everything else of the board.
void writeCharacter(KeyWriter& k, const BoardState& state, const BoardState::Character& c);
void writePiece(KeyWriter& k, const BoardState& state, const BoardState::Piece& p);
void writeBoard(KeyWriter& k, const BoardState& state, const KeyObjects& objects);

} // namespace quarro::board_key
