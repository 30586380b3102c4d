#include "sqlitepages.h"

#include <QIODevice>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <utility>

namespace SqlitePages {

namespace {

constexpr char Magic[] = "SQLite format 3"; // and its terminating zero: 16 bytes
constexpr int HeaderSize = 100;
constexpr quint8 IndexInterior = 0x02, TableInterior = 0x05, IndexLeaf = 0x0A, TableLeaf = 0x0D;
constexpr int LeafHeader = 8, InteriorHeader = 12;
constexpr qint64 LockByteOffset = 0x40000000;
// The most bytes one record may take (SQLite's own limit is 1e9 by default).
constexpr qint64 MaxPayload = qint64(1) << 30;
// The most values one record may hold (SQLite's limit is 32767 at most).
constexpr int MaxColumns = 32767;

quint32 u16(const QByteArray &b, qsizetype at) { return (quint32(quint8(b[at])) << 8) | quint8(b[at + 1]); }

quint32 u32(const QByteArray &b, qsizetype at) { return (u16(b, at) << 16) | u16(b, at + 2); }

// Reads an SQLite varint at `at`, ending before `end`; false when it does not
// fit.
bool varint(const QByteArray &b, qsizetype &at, qsizetype end, quint64 &out)
{
    end = std::min(end, b.size());
    quint64 v = 0;
    for (int i = 0; i < 9; ++i) {
        if (at >= end)
            return false;
        const quint8 c = quint8(b[at++]);
        if (i == 8) {
            out = (v << 8) | c;
            return true;
        }
        v = (v << 7) | (c & 0x7F);
        if (!(c & 0x80)) {
            out = v;
            return true;
        }
    }
    return false;
}

// The bytes a value of serial type `type` takes; -1 for a type no record holds.
qint64 serialSize(quint64 type)
{
    static constexpr int sizes[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
    if (type < 10)
        return sizes[type];
    if (type < 12)
        return -1;
    return qint64((type - 12) / 2);
}

int headerOffset(quint32 page) { return page == 1 ? HeaderSize : 0; }

// A record's header: the serial types of its values, where the header
// ends, and the record's size by them.
struct RecordHeader
{
    QList<quint64> types;
    qsizetype end = 0;
    qint64 size = 0;
};

// The header of the record that starts at `start` in `bytes`; nullopt when
// it does not lie whole in `bytes`, is no record's header, or gives a
// record of more than `limit` bytes.
std::optional<RecordHeader> recordHeader(const QByteArray &bytes, qsizetype start, qint64 limit)
{
    qsizetype at = start;
    quint64 headerSize = 0;
    if (!varint(bytes, at, bytes.size(), headerSize) || headerSize < quint64(at - start)
        || headerSize > quint64(bytes.size() - start))
        return std::nullopt;
    RecordHeader h;
    h.end = start + qsizetype(headerSize);
    h.size = qint64(headerSize);
    while (at < h.end) {
        quint64 type = 0;
        if (!varint(bytes, at, h.end, type) || serialSize(type) < 0 || h.types.size() == MaxColumns
            || serialSize(type) > limit - h.size)
            return std::nullopt;
        h.types << type;
        h.size += serialSize(type);
    }
    return h;
}

} // namespace

bool Geometry::valid() const
{
    const bool powerOfTwo = pageSize >= 512 && pageSize <= 65536 && (pageSize & (pageSize - 1)) == 0;
    return powerOfTwo && reserved >= 0 && reserved <= 255 && usable() >= 480 && encoding >= 1 && encoding <= 3;
}

namespace {

// The values of a record of `size` bytes whose first bytes are `bytes` (all
// of them when it is read whole); see decodeCutRecord().
std::optional<QList<Value>> decode(const QByteArray &bytes, qint64 size)
{
    const std::optional<RecordHeader> header = recordHeader(bytes, 0, size);
    // Every byte of the record is a byte of its header or of a value.
    if (!header || header->size != size)
        return std::nullopt;
    QList<Value> values;
    values.reserve(header->types.size());
    qsizetype body = header->end;
    for (const quint64 type : std::as_const(header->types)) {
        const qint64 valueSize = serialSize(type);
        Value v;
        const bool whole = valueSize <= bytes.size() - body;
        if (type >= 1 && type <= 7) {
            if (!whole) {
                v.kind = type == 7 ? Value::Real : Value::Integer;
                v.cut = true;
            } else {
                quint64 bits = 0;
                for (qint64 i = 0; i < valueSize; ++i)
                    bits = (bits << 8) | quint8(bytes[body + i]);
                if (type == 7) {
                    v.kind = Value::Real;
                    std::memcpy(&v.real, &bits, sizeof bits);
                } else {
                    // Two's complement in `valueSize` bytes, widened with its sign.
                    const int unused = int(64 - 8 * valueSize);
                    v.kind = Value::Integer;
                    v.integer = qint64(bits << unused) >> unused;
                }
            }
        } else if (type == 8 || type == 9) {
            v.kind = Value::Integer;
            v.integer = type == 9;
        } else if (type >= 12) {
            v.kind = type % 2 ? Value::Text : Value::Blob;
            v.bytes = bytes.mid(std::min(body, bytes.size()), valueSize);
            v.cut = !whole;
        }
        body += valueSize;
        values << v;
    }
    return values;
}

} // namespace

std::optional<QList<Value>> decodeRecord(const QByteArray &payload) { return decode(payload, payload.size()); }

std::optional<QList<Value>> decodeCutRecord(const QByteArray &prefix, qint64 size)
{
    if (size <= prefix.size())
        return std::nullopt;
    return decode(prefix, size);
}

Reader::Reader(QIODevice &file)
    : m_file(file)
{ }

bool Reader::readHeader(int expectedPageSize)
{
    m_headerRead = m_pageSizeReplaced = false;
    if (!m_file.seek(0))
        return false;
    const QByteArray h = m_file.read(HeaderSize);
    if (h.size() < HeaderSize || std::memcmp(h.constData(), Magic, sizeof Magic) != 0)
        return false;
    Geometry g;
    g.pageSize = u16(h, 16) == 1 ? 65536 : int(u16(h, 16));
    g.reserved = quint8(h[20]);
    // A file with no text yet may hold no encoding; SQLite then writes UTF-8.
    const quint32 encoding = u32(h, 56);
    g.encoding = encoding >= 1 && encoding <= 3 ? int(encoding) : 1;
    // The size the header gives, where the header was written by a version of
    // SQLite that keeps it (its change counter matches). Every page the file
    // holds is read whatever it says: one damaged field of the header must not
    // hide the pages after it.
    const quint32 inHeader = u32(h, 24) == u32(h, 92) ? u32(h, 28) : 0;
    const qint64 fileSize = m_file.size();
    const auto agrees = [&](int pageSize) {
        Geometry sized = g;
        sized.pageSize = pageSize;
        return sized.valid() && fileSize % pageSize == 0 && (inHeader == 0 || qint64(inHeader) * pageSize == fileSize);
    };
    const bool replaced
        = expectedPageSize != 0 && expectedPageSize != g.pageSize && !agrees(g.pageSize) && agrees(expectedPageSize);
    if (replaced)
        g.pageSize = expectedPageSize;
    if (!g.valid())
        return false;
    setGeometry(g);
    m_pageSizeReplaced = replaced;
    m_headerRead = true;
    m_firstTrunk = u32(h, 32);
    m_freeCount = u32(h, 36);
    m_pagesMissing = inHeader > m_pageCount ? inHeader - m_pageCount : 0;
    return true;
}

void Reader::setGeometry(const Geometry &geometry)
{
    m_geometry = geometry;
    m_headerRead = m_pageSizeReplaced = false;
    m_firstTrunk = m_freeCount = 0;
    m_pageCount = m_pagesMissing = 0;
    if (geometry.valid()) {
        const qint64 pages = (m_file.size() + geometry.pageSize - 1) / geometry.pageSize;
        m_pageCount = quint32(std::min<qint64>(pages, 0xFFFFFFFE));
    }
}

void Reader::readBy(int reserved, int encoding)
{
    Geometry g = m_geometry;
    g.reserved = reserved;
    g.encoding = encoding;
    if (g.valid())
        m_geometry = g;
}

quint32 Reader::lockBytePage() const
{
    if (!m_geometry.valid())
        return 0;
    const qint64 page = LockByteOffset / m_geometry.pageSize + 1;
    return page <= m_pageCount ? quint32(page) : 0;
}

QByteArray Reader::page(quint32 number) const
{
    if (number == 0 || number > m_pageCount || !m_file.seek(qint64(number - 1) * m_geometry.pageSize))
        return {};
    // The reserved bytes at the end of the page hold no part of a b-tree.
    return m_file.read(m_geometry.usable());
}

QSet<quint32> Reader::freePages(bool *whole) const
{
    QSet<quint32> free;
    bool ok = m_headerRead;
    const qsizetype leavesPerTrunk = m_geometry.usable() / 4 - 2;
    for (quint32 trunk = m_headerRead ? m_firstTrunk : 0; trunk != 0;) {
        // Every trunk is a page not seen before, so the walk ends.
        if (trunk < 2 || trunk > m_pageCount || free.contains(trunk)) {
            ok = false;
            break;
        }
        free.insert(trunk);
        const QByteArray p = page(trunk);
        if (p.size() < 8) {
            ok = false;
            break;
        }
        // A count of leaves that cannot be a trunk's tells that the page is
        // no trunk (any more): what it names is not taken as free.
        const qsizetype leaves = u32(p, 4);
        if (leaves > leavesPerTrunk || 8 + 4 * leaves > p.size()) {
            ok = false;
            break;
        }
        for (qsizetype i = 0; i < leaves; ++i) {
            const quint32 leaf = u32(p, 8 + 4 * i);
            if (leaf >= 2 && leaf <= m_pageCount)
                free.insert(leaf);
            else
                ok = false;
        }
        trunk = u32(p, 0);
    }
    if (whole)
        *whole = ok && quint32(free.size()) == m_freeCount;
    return free;
}

struct Reader::Node
{
    quint32 number = 0;
    quint8 type = 0; // the page's kind; 0 for no page of the tree
    // Each child and, in a table's tree, the highest record number under it
    // (the right-most child's is the page's own).
    QList<std::pair<quint32, qint64>> children;
    int reached = 0; // how many references lead to it
    int depth = 0;   // of the first of them: how many pages lie above it
};

QList<Reader::Node> Reader::walkTree(quint32 root) const
{
    QList<Node> nodes;
    const QByteArray rootPage = page(root);
    const int rootHeader = headerOffset(root);
    if (rootPage.size() <= rootHeader)
        return nodes;
    const quint8 rootType = quint8(rootPage[rootHeader]);
    const bool table = rootType == TableInterior || rootType == TableLeaf;
    if (!table && rootType != IndexInterior && rootType != IndexLeaf)
        return nodes;
    const quint8 interior = table ? TableInterior : IndexInterior;
    const quint8 leaf = table ? TableLeaf : IndexLeaf;

    QHash<quint32, qsizetype> at; // where each page is in `nodes`
    nodes.append(Node{root, 0, {}, 1, 0});
    at.insert(root, 0);
    // Every page enters `nodes` once, so the walk ends.
    for (qsizetype n = 0; n < nodes.size(); ++n) {
        const quint32 number = nodes[n].number;
        // Page 1 starts the list of tables: it is no child of any page.
        if (n > 0 && number < 2)
            continue;
        const QByteArray p = page(number);
        const int h = headerOffset(number);
        if (p.size() < h + LeafHeader || (quint8(p[h]) != interior && quint8(p[h]) != leaf))
            continue;
        nodes[n].type = quint8(p[h]);
        if (nodes[n].type == leaf || p.size() < h + InteriorHeader)
            continue;
        QList<std::pair<quint32, qint64>> children;
        const qsizetype cells = u16(p, h + 3);
        for (qsizetype i = 0; i < cells && h + InteriorHeader + 2 * i + 2 <= p.size(); ++i) {
            qsizetype cell = u16(p, h + InteriorHeader + 2 * i);
            if (cell + 4 > p.size())
                continue;
            const quint32 child = u32(p, cell);
            cell += 4;
            quint64 key = 0;
            if (table && !varint(p, cell, p.size(), key))
                key = quint64(std::numeric_limits<qint64>::min());
            children.append({child, qint64(key)});
        }
        children.append({u32(p, h + 8), std::numeric_limits<qint64>::max()});
        nodes[n].children = children;
        for (const auto &[child, key] : std::as_const(children)) {
            // A child out of the file is listed too: a place without a page.
            if (const auto seen = at.constFind(child); seen != at.cend()) {
                ++nodes[*seen].reached;
            } else {
                at.insert(child, nodes.size());
                nodes.append(Node{child, 0, {}, 1, nodes[n].depth + 1});
            }
        }
    }
    return nodes;
}

QSet<quint32> Reader::treePages(quint32 root) const
{
    QSet<quint32> pages;
    for (const Node &node : walkTree(root))
        if (node.type != 0)
            pages.insert(node.number);
    return pages;
}

QHash<quint32, RowidRange> Reader::tableLeaves(quint32 root) const { return tableTree(root).leaves; }

namespace {

// The range of each child of an interior page whose place holds `range`,
// and whether its keys fit it: they rise from cell to cell and stay inside.
std::optional<QList<RowidRange>> childRanges(const QList<std::pair<quint32, qint64>> &children, const RowidRange &range)
{
    QList<RowidRange> ranges;
    qint64 low = range.low;
    for (qsizetype i = 0; i < children.size(); ++i) {
        const bool last = i + 1 == children.size();
        const qint64 high = last ? range.high : children[i].second;
        if (!last && (!range.contains(high) || high <= low))
            return std::nullopt;
        ranges.append(RowidRange{low, high});
        low = high;
    }
    return ranges;
}

} // namespace

TableTree Reader::tableTree(quint32 root) const
{
    TableTree tree;
    const QList<Node> nodes = walkTree(root);
    if (nodes.isEmpty() || (nodes.first().type != TableInterior && nodes.first().type != TableLeaf))
        return tree;
    QHash<quint32, qsizetype> at;
    for (qsizetype n = 0; n < nodes.size(); ++n)
        at.insert(nodes[n].number, n);
    // The range of each page and the ranges its children get from it when
    // its keys fit it, from the root down: the pages are in the order the
    // walk reached them, level by level, and a page takes what the pages of
    // the level above it give it (a reference from its own level or below
    // leads back up: a loop or a page in the wrong place).
    QList<RowidRange> range(nodes.size());
    QList<std::optional<QList<RowidRange>>> given(nodes.size());
    QList<QList<RowidRange>> offered(nodes.size());
    for (qsizetype n = 0; n < nodes.size(); ++n) {
        // One place alone decides a page's range.
        if (n > 0 && offered[n].size() == 1)
            range[n] = offered[n].first();
        given[n] = nodes[n].type == TableInterior ? childRanges(nodes[n].children, range[n]) : std::nullopt;
        for (qsizetype c = 0; given[n] && c < nodes[n].children.size(); ++c) {
            const qsizetype child = at.value(nodes[n].children[c].first);
            if (nodes[child].depth == nodes[n].depth + 1)
                offered[child] << given[n]->at(c);
        }
    }

    tree.whole = true;
    const auto kindOf = [&](qsizetype n) {
        const Node &node = nodes[n];
        if (node.type == TableLeaf)
            return TreePlace::Leaf;
        return node.type == TableInterior && given[n] ? TreePlace::Interior : TreePlace::Lost;
    };
    tree.places.append(TreePlace{root, RowidRange(), kindOf(0), -1});
    // The first place of each page, which its children's places name.
    QHash<quint32, qsizetype> placeOf{{root, 0}};
    for (qsizetype n = 0; n < nodes.size(); ++n) {
        const Node &node = nodes[n];
        const qsizetype parent = placeOf.value(node.number, -1);
        if (node.type == TableLeaf)
            tree.leaves.insert(node.number, range[n]);
        tree.whole = tree.whole && node.reached == 1 && kindOf(n) != TreePlace::Lost;
        for (qsizetype c = 0; given[n] && c < node.children.size(); ++c) {
            const qsizetype child = at.value(node.children[c].first);
            // A reference back up names a page that has a place of its own
            // higher up: this place's page is lost, unless it is a leaf
            // whose records fit it.
            TreePlace::Kind kind = kindOf(child);
            if (nodes[child].depth != node.depth + 1 && kind == TreePlace::Interior)
                kind = TreePlace::Lost;
            placeOf.insert(nodes[child].number, placeOf.value(nodes[child].number, tree.places.size()));
            tree.places.append(TreePlace{nodes[child].number, given[n]->at(c), kind, parent});
        }
    }
    return tree;
}

namespace {

// The number of cells of the b-tree page `p` whose header starts at `h`
// and whose pointers start at `pointers`: its count where their pointers
// fit on the page, else (a damaged count) as many pointers as can be ones
// (each lies on the page and points past the pointers before it and
// itself, inside the page).
qsizetype cellCount(const QByteArray &p, int h, qsizetype pointers)
{
    const qsizetype cells = u16(p, h + 3);
    if (pointers + 2 * cells <= p.size())
        return cells;
    qsizetype fit = 0;
    for (qsizetype end = pointers + 2; end <= p.size() && u16(p, end - 2) >= end && u16(p, end - 2) < p.size();
         end += 2)
        ++fit;
    return fit;
}

} // namespace

std::optional<QList<Value>> Reader::cellRecord(const QByteArray &p, qsizetype at, quint64 size, bool index,
                                               bool *cut) const
{
    const qint64 bounded = qint64(std::min<quint64>(size, MaxPayload + 1));
    std::optional<QList<Value>> values;
    *cut = false;
    bool broken = false;
    if (const std::optional<QByteArray> bytes = payload(p, int(at), bounded, index, &broken)) {
        values = broken ? decodeCutRecord(*bytes, bounded) : decodeRecord(*bytes);
        *cut = broken && values;
    }
    // A damaged size of the payload: the record's own header tells its
    // size, and a record that reads whole by it is the cell's.
    const std::optional<RecordHeader> header = recordHeader(p, at, MaxPayload);
    if (!values && header && header->size != bounded) {
        if (const std::optional<QByteArray> bytes = payload(p, int(at), header->size, index, &broken); bytes && !broken)
            values = decodeRecord(*bytes);
    }
    return values;
}

QList<LeafCell> Reader::tableLeafCells(quint32 number) const
{
    QList<LeafCell> out;
    const QByteArray p = page(number);
    const int h = headerOffset(number);
    if (p.size() < h + LeafHeader || quint8(p[h]) != TableLeaf)
        return out;
    const qsizetype cells = cellCount(p, h, h + LeafHeader);
    const qsizetype contentStart = h + LeafHeader + 2 * cells;
    for (qsizetype i = 0; i < cells; ++i) {
        LeafCell cell;
        qsizetype at = u16(p, h + LeafHeader + 2 * i);
        quint64 size = 0, rowid = 0;
        if (at >= contentStart && varint(p, at, p.size(), size) && varint(p, at, p.size(), rowid)) {
            cell.rowid = qint64(rowid);
            cell.values = cellRecord(p, at, size, false, &cell.cut);
        }
        out << cell;
    }
    return out;
}

QList<IndexCell> Reader::indexCells(quint32 number) const
{
    QList<IndexCell> out;
    const QByteArray p = page(number);
    const int h = headerOffset(number);
    if (p.size() < h + LeafHeader || (quint8(p[h]) != IndexLeaf && quint8(p[h]) != IndexInterior))
        return out;
    const bool interior = quint8(p[h]) == IndexInterior;
    const qsizetype pointers = h + (interior ? InteriorHeader : LeafHeader);
    if (pointers > p.size())
        return out;
    const qsizetype cells = cellCount(p, h, pointers);
    const qsizetype contentStart = pointers + 2 * cells;
    for (qsizetype i = 0; i < cells; ++i) {
        IndexCell cell;
        // An interior cell names its left child first.
        const qsizetype start = u16(p, pointers + 2 * i);
        qsizetype at = start + (interior ? 4 : 0);
        quint64 size = 0;
        if (start >= contentStart && at <= p.size()) {
            if (interior)
                cell.child = u32(p, start);
            if (varint(p, at, p.size(), size))
                cell.values = cellRecord(p, at, size, true, &cell.cut);
        }
        out << cell;
    }
    return out;
}

quint32 Reader::rightChild(quint32 number) const
{
    const QByteArray p = page(number);
    const int h = headerOffset(number);
    return p.size() >= h + InteriorHeader && quint8(p[h]) == IndexInterior ? u32(p, h + 8) : 0;
}

IndexTree Reader::indexTree(quint32 root) const
{
    IndexTree tree;
    const QList<Node> nodes = walkTree(root);
    if (nodes.isEmpty() || (nodes.first().type != IndexInterior && nodes.first().type != IndexLeaf))
        return tree;
    tree.whole = true;
    for (const Node &node : nodes) {
        if (node.type != 0)
            tree.pages << node.number;
        tree.whole = tree.whole && node.type != 0 && node.reached == 1;
    }
    return tree;
}

// The payload of `size` bytes whose first bytes lie at `at` on `page`, the
// rest on its overflow pages; `cut` tells that the chain of overflow pages
// breaks, and only the bytes before the break are given. Nullopt when the
// part on `page` itself cannot be read.
std::optional<QByteArray> Reader::payload(const QByteArray &page, int at, qint64 size, bool index, bool *cut) const
{
    *cut = false;
    const qint64 usable = m_geometry.usable();
    if (size > MaxPayload || size > qint64(m_pageCount) * usable)
        return std::nullopt;
    // How much of the payload the page holds, as the file format fixes it
    // for a table's leaf and for an index's page.
    const qint64 maxLocal = index ? (usable - 12) * 64 / 255 - 23 : usable - 35;
    qint64 local = size;
    if (size > maxLocal) {
        const qint64 minLocal = (usable - 12) * 32 / 255 - 23;
        const qint64 k = minLocal + (size - minLocal) % (usable - 4);
        local = k <= maxLocal ? k : minLocal;
    }
    const bool overflows = local < size;
    if (at + local + (overflows ? 4 : 0) > page.size())
        return std::nullopt;
    QByteArray bytes;
    bytes.append(page.constData() + at, local);
    // The chain is read as far as the record's size says, as SQLite reads
    // it: what the last page names as the next one is not looked at.
    QSet<quint32> chain;
    quint32 next = overflows ? u32(page, at + local) : 0;
    while (bytes.size() < size) {
        if (next < 2 || next > m_pageCount || chain.contains(next)) {
            *cut = true;
            break;
        }
        chain.insert(next);
        const QByteArray overflow = this->page(next);
        // The last page of a file cut short gives what it still holds.
        const qint64 wanted = std::min(size - bytes.size(), usable - 4);
        const qint64 take = std::min(wanted, qint64(overflow.size()) - 4);
        if (take > 0)
            bytes.append(overflow.constData() + 4, take);
        if (take < wanted) {
            *cut = true;
            break;
        }
        next = u32(overflow, 0);
    }
    return bytes;
}

namespace {

constexpr int WalHeaderSize = 32, WalFrameHeaderSize = 24;
constexpr quint32 WalMagic = 0x377f0682; // the last bit: checksums of big-endian words

// SQLite's checksum of a write-ahead log: over `bytes` (a multiple of 8)
// in 32-bit words of the log's byte order, running on from `s`.
void walChecksum(const QByteArray &bytes, bool bigEndian, quint32 s[2])
{
    const auto word = [&](qsizetype at) { return bigEndian ? u32(bytes, at) : qbswap(u32(bytes, at)); };
    for (qsizetype at = 0; at + 8 <= bytes.size(); at += 8) {
        s[0] += word(at) + s[1];
        s[1] += word(at + 4) + s[0];
    }
}

} // namespace

WalOverlay::WalOverlay(QIODevice &database, QIODevice &wal, int pageSize)
    : m_database(database)
    , m_wal(wal)
    , m_pageSize(pageSize)
{
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    if (!m_wal.seek(0))
        return;
    const QByteArray header = m_wal.read(WalHeaderSize);
    if (header.size() < WalHeaderSize || (u32(header, 0) & ~1u) != WalMagic || u32(header, 8) != quint32(pageSize)
        || pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        return;
    const bool bigEndian = (u32(header, 0) & 1) != 0;
    quint32 sum[2] = {0, 0};
    walChecksum(header.left(24), bigEndian, sum);
    if (sum[0] != u32(header, 24) || sum[1] != u32(header, 28))
        return;
    QHash<quint32, qint64> pending; // frames of a transaction not (yet) seen committed
    qint64 at = WalHeaderSize;
    // Every frame read moves on by a whole frame, so the read ends.
    for (qint64 frame = 1;; ++frame, at += WalFrameHeaderSize + pageSize) {
        if (!m_wal.seek(at))
            break;
        const QByteArray frameHeader = m_wal.read(WalFrameHeaderSize);
        const QByteArray page = m_wal.read(pageSize);
        if (frameHeader.size() < WalFrameHeaderSize || page.size() < pageSize
            || frameHeader.mid(8, 8) != header.mid(16, 8) || u32(frameHeader, 0) == 0)
            break;
        walChecksum(frameHeader.left(8), bigEndian, sum);
        walChecksum(page, bigEndian, sum);
        if (sum[0] != u32(frameHeader, 16) || sum[1] != u32(frameHeader, 20))
            break;
        pending.insert(u32(frameHeader, 0), at + WalFrameHeaderSize);
        if (const quint32 committed = u32(frameHeader, 4); committed != 0) {
            m_newest.insert(pending);
            pending.clear();
            m_databasePages = committed;
            m_frames = frame;
        }
    }
}

qint64 WalOverlay::size() const { return m_frames > 0 ? qint64(m_databasePages) * m_pageSize : m_database.size(); }

qint64 WalOverlay::readData(char *data, qint64 maxSize)
{
    qint64 done = 0;
    const qint64 end = std::min(pos() + maxSize, size());
    while (pos() + done < end) {
        const qint64 at = pos() + done;
        const quint32 number = quint32(at / m_pageSize + 1);
        const qint64 inPage = at % m_pageSize;
        const qint64 n = std::min<qint64>(m_pageSize - inPage, end - at);
        const auto frame = m_frames > 0 ? m_newest.constFind(number) : m_newest.cend();
        QIODevice &from = frame != m_newest.cend() ? m_wal : m_database;
        const qint64 offset = frame != m_newest.cend() ? *frame + inPage : at;
        qint64 got = from.seek(offset) ? from.read(data + done, n) : -1;
        if (got < 0)
            return done > 0 ? done : -1;
        // A page past the file that no frame gives reads as zeros, as SQLite
        // reads it.
        if (got < n)
            std::memset(data + done + got, 0, size_t(n - got));
        done += n;
    }
    return done;
}

} // namespace SqlitePages
