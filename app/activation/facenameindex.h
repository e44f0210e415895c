#pragma once

#include "library/librarytypes.h"

#include <QString>

#include <cstddef>
#include <vector>

class Font;

// The registered faces by PostScript name: one flat open-addressing table of the faces
// themselves (the name is read from the face), instead of a hash node and a name copy per
// face. Faces of one name come back in the order they were added. The faces are owned
// elsewhere and stay alive while they are in the index.
class FaceNameIndex
{
public:
    void reserve(size_t count);
    void insert(Font *font);
    // False when the face was not in the index.
    bool remove(Font *font);
    FontList faces(const QString &psName) const;
    FontPtr first(const QString &psName) const;
    size_t size() const { return m_count; }

private:
    struct Slot
    {
        Font *font = nullptr; // null: free
        size_t hash = 0;      // of the name the face had when added
    };
    static size_t hashOf(const QString &psName);
    void rehash(size_t slotCount);
    void place(const Slot &slot);
    void eraseAt(size_t index);

    std::vector<Slot> m_slots;
    size_t m_count = 0;
};
