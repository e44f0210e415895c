/*
 * Decodes symbols with a Huffman tree that adapts after each one. A read walks from the root down
 * to a leaf, then updateWeight raises the weights on the way back up, moving nodes with swapNodes
 * so that the order by weight holds. Coders built on the same BITIO share its position, so their
 * reads must come in stream order.
 */
#include "fontfile/mtx/ahuff.h"

#include <utility>

namespace mtx {

namespace {
constexpr int kRoot = 1;
}

AHUFF::AHUFF(BITIO &bio, int symbolCount)
    : m_bio(bio), m_tree(static_cast<size_t>(2 * symbolCount)),
      m_symbolIndex(static_cast<size_t>(symbolCount))
{
    // A heap-shaped tree: inner node i has the children 2i and 2i + 1, leaves follow.
    for (int s = 0; s < symbolCount; ++s) {
        const int leaf = symbolCount + s;
        m_tree[leaf].code = s;
        m_tree[leaf].weight = 1;
        m_symbolIndex[s] = leaf;
    }
    for (int i = symbolCount - 1; i >= kRoot; --i) {
        Node &node = m_tree[i];
        node.left = 2 * i;
        node.right = 2 * i + 1;
        node.weight = m_tree[node.left].weight + m_tree[node.right].weight;
        m_tree[node.left].up = i;
        m_tree[node.right].up = i;
    }

    // The bias the compressor starts with as well.
    if (symbolCount >= 257 && symbolCount <= 511) {
        // With the 259 + copyCodes symbols of LZCOMP's main coder, these are 256 + copyCodes and
        // the one after it, the copies from 2 and 4 positions back.
        const int dup2 = symbolCount - 3;
        const int dup4 = symbolCount - 2;
        updateWeight(m_symbolIndex[256]);
        updateWeight(m_symbolIndex[257]);
        for (int i = 0; i < 12; ++i)
            updateWeight(m_symbolIndex[dup2]);
        for (int i = 0; i < 6; ++i)
            updateWeight(m_symbolIndex[dup4]);
    } else {
        for (int round = 0; round < 2; ++round)
            for (int s = 0; s < symbolCount; ++s)
                updateWeight(m_symbolIndex[s]);
    }
}

int AHUFF::ReadSymbol()
{
    int a = kRoot;
    while (m_tree[a].code < 0)
        a = m_bio.input_bit() ? m_tree[a].right : m_tree[a].left;
    // Taken before the update, which may move another leaf's symbol into node a.
    const int symbol = m_tree[a].code;
    updateWeight(a);
    return symbol;
}

// Trades the contents of two positions but not their up links, which belong to the position;
// children and leaves that moved are pointed to their new place.
void AHUFF::swapNodes(int a, int b)
{
    Node &na = m_tree[a];
    Node &nb = m_tree[b];
    std::swap(na.left, nb.left);
    std::swap(na.right, nb.right);
    std::swap(na.code, nb.code);
    std::swap(na.weight, nb.weight);
    for (int index : {a, b}) {
        const Node &n = m_tree[index];
        if (n.code >= 0) {
            m_symbolIndex[n.code] = index;
        } else {
            m_tree[n.left].up = index;
            m_tree[n.right].up = index;
        }
    }
}

void AHUFF::updateWeight(int a)
{
    while (a != kRoot) {
        const uint64_t weight = m_tree[a].weight;
        if (m_tree[a - 1].weight == weight) {
            // Weights never rise with the index, so the first node of the run of equal
            // weights is found by bisection.
            int lo = kRoot;
            int hi = a - 1;
            while (lo < hi) {
                const int mid = lo + (hi - lo) / 2;
                if (m_tree[mid].weight > weight)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            // Only the first node of an equal run can grow without outweighing its predecessor. In
            // a fresh 8-symbol tree, leaf 15 moves to 8 and the walk goes on through 4 and 2.
            if (lo >= 2 && lo != a) {
                swapNodes(a, lo);
                a = lo;
            }
        }
        ++m_tree[a].weight;
        a = m_tree[a].up;
    }
    ++m_tree[kRoot].weight;
}

} // namespace mtx
