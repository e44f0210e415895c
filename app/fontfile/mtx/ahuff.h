#pragma once

// Adaptive Huffman coder of the LZCOMP decompressor. Weights only grow; nodes stay ordered
// so that a lower index never has a lower weight, node 1 being the root.

#include "fontfile/mtx/bitio.h"

#include <cstdint>
#include <vector>

namespace mtx {

class AHUFF
{
public:
    AHUFF(BITIO &bio, int symbolCount);

    int ReadSymbol();

private:
    struct Node
    {
        int up = 0;
        int left = 0;
        int right = 0;
        int code = -1; // symbol of a leaf, -1 for inner nodes
        uint64_t weight = 0;
    };

    void updateWeight(int a);
    void swapNodes(int a, int b);

    BITIO &m_bio;
    std::vector<Node> m_tree;      // index 0 unused
    std::vector<int> m_symbolIndex; // symbol to its leaf
};

} // namespace mtx
