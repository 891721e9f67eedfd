// Ordering the grid's sort keys in memory, as the engine compares values (see sort_keys.h).
#include "views/sort_keys.h"

#include <algorithm>
#include <cstring>

namespace orv::views {

namespace {
// Reads back the bits that add() stored for a real. memcpy reinterprets the int64 as a double
// without breaking type-aliasing rules.
double realOf(std::int64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}
// Reduces a difference to -1, 0 or 1. The mixed integer/real branch of compareValues uses it.
int sign(long double d) {
    return d < 0 ? -1 : d > 0 ? 1 : 0;
}
// Folds ASCII capitals only, so 'Q' becomes 'q'. Every other byte, including the bytes of
// non-ASCII UTF-8 characters, compares unchanged.
unsigned char folded(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}
} // namespace

// The column's storage type picks the class. A NULL key falls through to default and keeps class
// Null with value 0.
void SortKeys::add(sqlite3_stmt *st) {
    Key k;
    k.index = sqlite3_column_int64(st, 0);
    switch (sqlite3_column_type(st, 1)) {
    case SQLITE_INTEGER:
        k.cls = Number;
        k.value = sqlite3_column_int64(st, 1);
        break;
    case SQLITE_FLOAT: {
        k.cls = Number;
        k.isReal = true;
        const double d = sqlite3_column_double(st, 1);
        // The double's bits go into the int64 slot. isReal tells compareValues to read them back
        // with realOf.
        std::memcpy(&k.value, &d, sizeof d);
        break;
    }
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        // The text or blob bytes are copied into bytes_, because SQLite's column pointers stop
        // being valid once the statement steps again. value keeps only the offset where the copy
        // starts.
        const bool text = sqlite3_column_type(st, 1) == SQLITE_TEXT;
        const void *data =
            text ? static_cast<const void *>(sqlite3_column_text(st, 1)) : sqlite3_column_blob(st, 1);
        k.cls = text ? Text : Blob;
        // The byte count is taken after the pointer is fetched, so it matches the text or blob
        // form that was read.
        k.length = static_cast<std::uint32_t>(sqlite3_column_bytes(st, 1));
        k.value = static_cast<std::int64_t>(bytes_.size());
        bytes_.append(static_cast<const char *>(data), k.length);
        break;
    }
    default:
        break;
    }
    keys_.push_back(k);
}

// Keys of different classes rank by enum order: Null, then Number, then Text, then Blob.
int SortKeys::compareValues(const Key &a, const Key &b) const {
    if (a.cls != b.cls)
        return a.cls < b.cls ? -1 : 1;
    switch (a.cls) {
    case Null:
        return 0;
    case Number:
        // Two integers compare exactly. A mix goes through long double, so integer 3 against real
        // 2.5 gives 3.0 - 2.5 = 0.5, and sign returns 1.
        if (!a.isReal && !b.isReal)
            return a.value < b.value ? -1 : a.value > b.value ? 1 : 0;
        return sign(
            (a.isReal ? static_cast<long double>(realOf(a.value)) : static_cast<long double>(a.value)) -
            (b.isReal ? static_cast<long double>(realOf(b.value)) : static_cast<long double>(b.value)));
    case Text:
    case Blob: {
        const auto *x = reinterpret_cast<const unsigned char *>(bytes_.data() + a.value);
        const auto *y = reinterpret_cast<const unsigned char *>(bytes_.data() + b.value);
        const std::uint32_t n = std::min(a.length, b.length);
        // NOCASE applies only to text; blobs always compare raw. "Abc" against "abd" matches on a
        // and b, then c < d gives -1.
        if (a.cls == Text && nocase_) {
            for (std::uint32_t i = 0; i < n; ++i)
                if (folded(x[i]) != folded(y[i]))
                    return folded(x[i]) < folded(y[i]) ? -1 : 1;
        } else if (n > 0) {
            // memcmp may return any magnitude, not just 1. Callers only look at its sign.
            if (const int c = std::memcmp(x, y, n))
                return c;
        }
        // When the common prefix is equal, the shorter value comes first, so "ab" sorts before
        // "abc".
        return a.length < b.length ? -1 : a.length > b.length ? 1 : 0;
    }
    }
    return 0;
}

// Equal values are ordered by Index, which makes the order strict and repeatable across runs.
bool SortKeys::less(const Key &a, const Key &b) const {
    const int c = compareValues(a, b);
    return c != 0 ? c < 0 : a.index < b.index;
}

// Uses later as the comparison, so partial_sort_copy yields the last rows first. With ascending
// keys 1 to 10 and count 3, it returns the Indexes of 10, 9 and 8. keys_ itself is not reordered.
std::vector<std::int64_t> SortKeys::last(std::size_t count, bool descending) {
    // Clamped so that end never holds default keys, which carry Index 0.
    count = std::min(count, keys_.size());
    std::vector<Key> end(count);
    std::partial_sort_copy(keys_.begin(), keys_.end(), end.begin(), end.end(),
                           [&](const Key &a, const Key &b) { return later(a, b, descending); });
    std::vector<std::int64_t> out;
    out.reserve(count);
    for (const Key &k : end)
        out.push_back(k.index);
    return out;
}

// nth_element moves the last count rows to the front, in no particular order, and the rest is cut
// off. bytes_ is then rebuilt so that the texts of dropped rows do not pile up between chunks.
void SortKeys::keepLast(std::size_t count, bool descending) {
    if (keys_.size() <= count)
        return;
    std::nth_element(keys_.begin(), keys_.begin() + static_cast<std::ptrdiff_t>(count), keys_.end(),
                     [&](const Key &a, const Key &b) { return later(a, b, descending); });
    keys_.resize(count);
    std::string kept;
    for (Key &k : keys_)
        if (k.cls == Text || k.cls == Blob) {
            const auto at = static_cast<std::int64_t>(kept.size());
            // Each kept text is copied to the end of the new buffer, and its offset is rewritten
            // to point there.
            kept.append(bytes_, static_cast<std::size_t>(k.value), k.length);
            k.value = at;
        }
    bytes_.swap(kept);
}

// Sorts ascending with less and walks backwards for descending. Index ties are therefore reversed
// in descending order too.
std::vector<std::int64_t> SortKeys::ordered(bool descending) {
    std::sort(keys_.begin(), keys_.end(), [&](const Key &a, const Key &b) { return less(a, b); });
    std::vector<std::int64_t> out;
    out.reserve(keys_.size());
    if (descending)
        for (auto it = keys_.rbegin(); it != keys_.rend(); ++it)
            out.push_back(it->index);
    else
        for (const Key &k : keys_)
            out.push_back(k.index);
    // Swapping with empty containers frees their capacity, not just their contents. size() is 0
    // afterwards.
    std::vector<Key>().swap(keys_);
    std::string().swap(bytes_);
    return out;
}

} // namespace orv::views
