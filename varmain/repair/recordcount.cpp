#include "recordcount.h"

#include <QHash>
#include <algorithm>
#include <cstring>
#include <vector>

namespace RecordCount {

size_t hashOf(const QList<SqlitePages::Value> &values)
{
    size_t h = 0;
    for (const SqlitePages::Value &v : values) {
        quint64 real = 0;
        std::memcpy(&real, &v.real, sizeof real);
        h = qHashMulti(h, int(v.kind), v.integer, real, v.bytes, v.cut);
    }
    return h;
}

namespace {

// One copy of a record, where it was found.
struct Copy
{
    qint64 key = 0;
    quint32 page = 0;
    int cell = 0;
    bool inTree = false;
    bool stale = false;
    bool cut = false;
    size_t hash = 0;
};

// The pages (by index into `pages`) of the b-tree that hold a second copy
// of a page off it: every record that page holds whole, the b-tree's page
// holds alike; or, of a root that is a leaf, any one of them. A root or
// interior page overwritten by a copy of one of the table's leaves is one
// (the leaf it copies, no longer reached, is the other, and may have
// changed since); a page of an earlier state holds records the b-tree no
// longer holds, or holds otherwise, and a b-tree of one leaf, which says
// that every record off it is gone, is not taken at its word where a page
// off it shares a record with it.
QSet<qsizetype> secondCopies(const QList<Page> &pages)
{
    QHash<qint64, qsizetype> onTree;
    for (qsizetype i = 0; i < pages.size(); ++i)
        if (pages[i].inTree)
            for (const Found &r : pages[i].records)
                onTree.insert(r.key, i);
    QHash<qsizetype, QSet<std::pair<qint64, size_t>>> held; // of the b-tree's pages looked at
    const auto holds = [&](qsizetype at, const Found &r) {
        auto records = held.find(at);
        if (records == held.end()) {
            records = held.insert(at, {});
            for (const Found &own : pages[at].records)
                records->insert({own.key, own.hash});
        }
        return records->contains({r.key, r.hash});
    };
    const auto isRoot = [&](qsizetype at) {
        return pages[at].low == std::numeric_limits<qint64>::min()
               && pages[at].high == std::numeric_limits<qint64>::max();
    };
    QSet<qsizetype> copies;
    for (const Page &other : pages) {
        if (other.inTree || other.records.isEmpty())
            continue;
        for (const Found &r : other.records)
            if (const auto at = onTree.constFind(r.key); at != onTree.cend() && isRoot(*at) && holds(*at, r))
                copies.insert(*at);
        const auto at = onTree.constFind(other.records.first().key);
        if (at != onTree.cend()
            && std::all_of(other.records.cbegin(), other.records.cend(), [&](const Found &r) { return holds(*at, r); }))
            copies.insert(*at);
    }
    return copies;
}

} // namespace

Keeping keepRecords(const HeldPages &held)
{
    Keeping keeping;
    const QSet<qsizetype> copies = secondCopies(held.pages);
    std::vector<Copy> all;
    for (qsizetype i = 0; i < held.pages.size(); ++i) {
        const Page &p = held.pages[i];
        if (p.inTree && p.whole && p.exact && p.low < p.high && !copies.contains(i))
            keeping.sound.append({p.low, p.high});
        for (const Found &r : p.records)
            all.push_back(Copy{r.key, p.page, r.cell, p.inTree, p.stale && !p.inTree, r.cut, r.hash});
    }
    std::sort(keeping.sound.begin(), keeping.sound.end());

    // By key; the whole copies of each before its cut ones.
    std::stable_sort(all.begin(), all.end(),
                     [](const Copy &a, const Copy &b) { return a.key != b.key ? a.key < b.key : !a.cut && b.cut; });
    for (auto first = all.cbegin(); first != all.cend();) {
        const auto end = std::find_if(first, all.cend(), [&](const Copy &c) { return c.key != first->key; });
        // A cut copy is a choice only where no copy is whole.
        const auto last = std::find_if(first, end, [&](const Copy &c) { return c.cut != first->cut; });
        const auto differ = [](auto from, auto to) {
            return std::any_of(from, to, [&](const Copy &c) { return c.hash != from->hash; });
        };
        // Copies that differ: only the b-tree's copy tells which is the
        // record, where the b-tree holds one.
        std::vector<Copy> inTree;
        if (differ(first, last))
            std::copy_if(first, last, std::back_inserter(inTree), [](const Copy &c) { return c.inTree; });
        const Copy *pick = !differ(first, last)                                         ? &*first
                           : !inTree.empty() && !differ(inTree.cbegin(), inTree.cend()) ? &inTree.front()
                                                                                        : nullptr;
        const bool staleOnly = std::all_of(first, end, [](const Copy &c) { return c.stale; });
        if (staleOnly && held.treeWhole && placedSoundly(keeping, first->key))
            keeping.setAside.insert(first->key);
        else if (pick)
            keeping.chosen[pick->page] << pick->cell;
        else
            keeping.withheld.insert(first->key);
        first = end;
    }
    return keeping;
}

bool placedSoundly(const Keeping &keeping, qint64 key)
{
    // The last place that starts below the key.
    const auto after = std::lower_bound(keeping.sound.cbegin(), keeping.sound.cend(), key,
                                        [](const std::pair<qint64, qint64> &p, qint64 k) { return p.first < k; });
    return after != keeping.sound.cbegin() && key <= std::prev(after)->second;
}

LostCount countLost(const Keeping &keeping, const Taken &taken)
{
    // A key a sound leaf places and does not hold is none of the file's,
    // unless the new file refused it (then the leaf did hold it).
    const auto ruledOut = [&](qint64 key) { return placedSoundly(keeping, key) && !taken.refused.contains(key); };
    QSet<qint64> inPlaces;
    for (const qint64 key : taken.inLostPlaces)
        if (!taken.kept(key))
            inPlaces.insert(key);
    // Found whole and not kept, apart from the damaged cells (which read as
    // no record); the keys the indexes name may be those of damaged cells.
    QSet<qint64> known;
    for (const QSet<qint64> *from : {&keeping.withheld, &taken.refused})
        for (const qint64 key : *from)
            if (!taken.kept(key) && !inPlaces.contains(key) && !ruledOut(key))
                known.insert(key);
    qint64 named = 0;
    for (const qint64 key : taken.named)
        named += !taken.kept(key) && !inPlaces.contains(key) && !known.contains(key) && !ruledOut(key)
                 && !keeping.setAside.contains(key);
    LostCount count;
    count.countKnown = taken.held >= 0 || taken.namesAll;
    // The table's own count, where it reads from a whole b-tree, is what it
    // held: an index read from a damaged page may name records that never were.
    count.lost = taken.held >= 0 ? std::max<qint64>(0, taken.held - taken.keptCount)
                                 : inPlaces.size() + taken.openLost + known.size()
                                       + (taken.namesAll ? named : std::max(named, taken.damaged));
    count.mayBeShort = !count.countKnown && taken.untold;
    return count;
}

} // namespace RecordCount
