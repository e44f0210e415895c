/*
 * Runs a table of selections through SelectedFaces: facesOf joins the selected faces with those of
 * the selected files, and pathsOf turns the joined list into file paths. The faces come from a
 * test library, and the lists are compared by pointer, so an equal looking copy of a face would
 * not pass.
 */
#include "../browser/browsertestlibrary.h"

#include "inspect/selectedfaces.h"
#include "library/font.h"

namespace selectedfaces_test {

// The faces of a selection: selected faces first, then the faces of selected files, each
// once and in the order met; their files likewise.
TEST(SelectedFacesTest, KeepsOrderAndDropsRepeats)
{
    BrowserTestLibrary lib;
    const FontContainerPtr pair = lib.containerNamed("TypariumPair");
    // The cases below name both faces of this file, and at(1) needs the second to exist.
    ASSERT_EQ(pair->count(), 2u);
    const FontPtr first = pair->fonts().at(0);
    const FontPtr second = pair->fonts().at(1);
    const FontContainerPtr bold = lib.containerNamed("DejaVu Sans Bold");
    const FontPtr boldFace = bold->fonts().constFirst();

    struct Case {
        const char *name;
        FontList faces;
        FontContainerList containers;
        FontList expected;
        QStringList paths;
    };
    const Case cases[] = {
        {"faces only, a repeat", {second, boldFace, second}, {}, {second, boldFace}, {pair->path(), bold->path()}},
        {"a file's faces after the selected ones", {second}, {pair, bold}, {second, first, boldFace},
         {pair->path(), bold->path()}},
        {"a file twice", {}, {bold, pair, bold}, {boldFace, first, second}, {bold->path(), pair->path()}},
        {"a missing face, a selected face of a file after it", {boldFace, nullptr, first}, {pair, bold},
         {boldFace, first, second}, {bold->path(), pair->path()}},
        {"a file's face selected after the file", {}, {pair}, {first, second}, {pair->path()}},
        {"nothing", {}, {}, {}, {}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // pathsOf gets the joined list, not the raw selection, so the null face of one case must
        // already be gone by then.
        const FontList faces = SelectedFaces::facesOf(test.faces, test.containers);
        EXPECT_EQ(faces, test.expected);
        EXPECT_EQ(SelectedFaces::pathsOf(faces), test.paths);
    }
}

} // namespace selectedfaces_test
