#include "gui/browse_area.h"

#include <cstdlib>

#include "dbf/workarea.h"

namespace kit {

long WorkAreaCursor::keyCount() {
    std::uint64_t n = 0;
    if (!area_.keyCount(&n)) return 0;
    return static_cast<long>(n);
}

long WorkAreaCursor::keyNo() {
    if (area_.eof()) return 0;
    std::uint64_t n = 0;
    if (!area_.keyNo(&n)) return 0;
    return static_cast<long>(n);
}

bool WorkAreaCursor::goKey(long n) {
    long count = keyCount();
    if (n < 1 || n > count) return false;
    if (area_.order() == 0) {
        // Natural order: the number is the record number. goTo lands on hidden
        // records too (deleted, filtered out): settle on the first visible one
        // from there, as a skip would.
        if (!area_.goTo(static_cast<std::uint32_t>(n))) return false;
        if (!area_.skip(-1)) return false;
        if (!area_.bof() && !area_.skip(1)) return false;
        return !area_.eof();
    }
    // Skip from whichever known place is nearest.
    long fromTop = n - 1;
    long fromBottom = count - n;
    long fromAnchor = anchorKey_ > 0 ? std::labs(n - anchorKey_) : count;
    bool ok = false;
    if (fromAnchor < fromTop && fromAnchor < fromBottom && area_.goTo(anchorRec_) && keyNo() == anchorKey_) {
        ok = n == anchorKey_ || static_cast<bool>(area_.skip(n - anchorKey_));
    } else if (fromTop <= fromBottom) {
        ok = area_.goTop() && (fromTop == 0 || area_.skip(fromTop));
    } else {
        ok = area_.goBottom() && (fromBottom == 0 || area_.skip(-fromBottom));
    }
    if (!ok || area_.eof()) {
        anchorKey_ = 0;
        return false;
    }
    anchorKey_ = n;
    anchorRec_ = area_.recno();
    return true;
}

long WorkAreaCursor::skip(long n) {
    // One step at a time, stopping on the last or first row rather than
    // past it, so the count is what the grid moved over.
    long moved = 0;
    while (moved != n) {
        int step = n > 0 ? 1 : -1;
        if (!area_.skip(step)) break;
        if (step > 0 && area_.eof()) {
            area_.skip(-1);
            break;
        }
        if (step < 0 && area_.bof()) break;
        moved += step;
    }
    return moved;
}

bool WorkAreaCursor::eof() { return area_.eof(); }

std::uint32_t WorkAreaCursor::recNo() { return area_.recno(); }

void WorkAreaCursor::goRec(std::uint32_t recno) { area_.goTo(recno); }

}  // namespace kit
