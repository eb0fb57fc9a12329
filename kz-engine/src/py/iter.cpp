// Iteration: lists live, every other iterable over a snapshot.
#include "kz/py.h"

namespace kz {

// Walks a value item by item: seq_iter_new picks the mode, and SeqIter::next reads a list afresh
// on each step or drains the copied items.
Result<SeqIter> seq_iter_new(const PyValue& v) {
    SeqIter it;
    if (v.is(Kind::List)) {
        it.list_ = v;
        it.live_ = true;
        return it;
    }
    KZ_TRY(it.snapshot_, value_to_vec(v));
    return it;
}

std::optional<PyValue> SeqIter::next() {
    if (live_) {
        const auto& items = list_.items();
        const std::size_t i = index_++;
        if (i < items.size()) return items[i];
        return std::nullopt;
    }
    // Each snapshot item is handed out once, so it can be moved.
    if (index_ < snapshot_.size()) return std::move(snapshot_[index_++]);
    return std::nullopt;
}

}  // namespace kz
