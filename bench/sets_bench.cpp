// Refresh of 50 smart sets (text, rating, date, tag, rank and nested rules) over synthetic
// libraries of 15,000 to 150,000 faces. Reports the time per refresh and fits it to O(N).
#include "activation/fontcontroller.h"
#include "library/dbcontroller.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "sets/fontset.h"
#include "sets/smartgroupcontroller.h"
#include "sets/specialset.h"
#include "shell/userdefaults.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>

namespace {

QVariantMap rule(int base, int sub, const QVariant &value)
{
    return {{QStringLiteral("BaseCriteria"), base}, {QStringLiteral("SubCriteria"), sub},
            {QStringLiteral("Value"), value}};
}

struct Library
{
    std::unique_ptr<FontController> engine;
    FontList fonts;
};

// Containers of one to three faces with varied names, dates, ratings and tags.
Library makeLibrary(int faces)
{
    Library lib;
    lib.engine = std::make_unique<FontController>();
    FontList fonts;
    FontContainerList containers;
    const char *families[] = {"Sans", "Serif", "Mono", "Script", "Display"};
    int made = 0;
    for (quint64 id = 1; made < faces; ++id) {
        const int count = 1 + int(id % 3);
        std::vector<std::string> c(42, "");
        c[0] = std::to_string(id);
        c[1] = std::to_string(id % 7);
        c[2] = "/fonts/f" + std::to_string(id) + ".otf";
        c[3] = std::string("Bench ") + families[id % 5];
        c[4] = std::to_string(3 + id % 3);
        c[27] = std::to_string((id * 7919) % 600000000);
        c[28] = std::to_string((id * 104729) % 700000000);
        std::vector<const char *> cv;
        for (auto &s : c)
            cv.push_back(s.c_str());
        auto container = FontContainer::containerFromPlainArray(cv.data(), int(cv.size()));
        containers.append(container);
        for (int f = 0; f < count && made < faces; ++f, ++made) {
            std::vector<std::string> v(21, "");
            v[0] = c[0];
            v[2] = "Bench" + std::to_string(id) + "-" + std::to_string(f);
            v[3] = c[3] + " " + std::to_string(f);
            v[4] = c[3];
            v[6] = f == 0 ? "Regular" : "Bold";
            v[7] = "0";
            v[8] = std::to_string(made % 6);
            v[10] = std::to_string(made % 8);
            v[11] = "800";
            v[12] = "-200";
            v[14] = std::to_string(1 + made % 9) + " " + std::to_string(10000 + made % 4);
            v[20] = std::to_string(made + 1);
            std::vector<const char *> fv;
            for (auto &s : v)
                fv.push_back(s.c_str());
            fonts.append(Font::fontFromPlainArray(fv.data(), int(fv.size())));
        }
    }
    lib.engine->_addInitialFonts(fonts, containers);
    lib.fonts = lib.engine->allFonts();
    return lib;
}

// 50 smart sets: 30 plain ones, 10 with rank rules, 10 nested ones referring to others.
SpecialSet::Ptr makeSets()
{
    auto sets = SpecialSet::specialSetWithTitle(QStringLiteral("Sets"), 13);
    auto folder = FontSet::folderWithTitle(QStringLiteral("Folder"), {}, sets.get());
    sets->addSubSet(folder);
    QList<FontSet::Ptr> plain;
    for (int i = 0; i < 30; ++i) {
        auto set = FontSet::smartSetWithTitle(QStringLiteral("S%1").arg(i), folder.get());
        folder->addSubSetWithoutSorting(set);
        SmartGroupRuleDicts rules;
        switch (i % 5) {
        case 0: rules = {rule(4, 6, QStringLiteral("Sans")), rule(5, 0, QStringLiteral("Bold"))}; break;
        case 1: rules = {rule(400, 2, 3)}; break;
        case 2: rules = {rule(1000, 6, QString::number(1 + i % 9))}; break;
        case 3: rules = {rule(800, 3, QStringLiteral("300000000")), rule(600, 0, QString::number(i % 8))}; break;
        case 4: rules = {rule(1, 4, QStringLiteral("Bench1")), rule(200, 0, 4)}; break;
        }
        set->setSmartGroupRules(rules, set->title(), i % 2 == 0, false);
        plain.append(set);
    }
    for (int i = 0; i < 10; ++i) {
        auto set = FontSet::smartSetWithTitle(QStringLiteral("R%1").arg(i), sets.get());
        sets->addSubSetWithoutSorting(set);
        set->setSmartGroupRules({rule(i % 2 ? 702 : 801, 0, 500 + i * 100), rule(400, 3, 5)},
                                set->title(), true, false);
    }
    for (int i = 0; i < 10; ++i) {
        auto set = FontSet::smartSetWithTitle(QStringLiteral("N%1").arg(i), sets.get());
        sets->addSubSetWithoutSorting(set);
        set->setSmartGroupRules({rule(i % 2 ? 500 : 501, 0, QString::number(plain[i * 3]->serialID())),
                                 rule(500, 0, QString::number(plain[i * 3 + 1]->serialID()))},
                                set->title(), i % 3 == 0, false);
    }
    return sets;
}

void BM_RefreshSmartSets(benchmark::State &state)
{
    static std::map<int, Library> libraries;
    auto &lib = libraries[int(state.range(0))];
    if (!lib.engine)
        lib = makeLibrary(int(state.range(0)));
    static SpecialSet::Ptr sets = makeSets();
    auto &controller = SmartGroupController::sharedController();
    controller.setFontController(lib.engine.get());
    for (auto _ : state)
        controller._refreshSmartGroupsInSets(sets->subSets(), lib.fonts);
    state.SetComplexityN(state.range(0));
    state.counters["ns_per_face"] =
        benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate
                                                        | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RefreshSmartSets)
    ->Arg(15000)->Arg(50000)->Arg(100000)->Arg(150000)
    ->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

} // namespace

int main(int argc, char **argv)
{
    // Never the user's library: a private home for the database the sets write to.
    QTemporaryDir home;
    for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(name, (home.path() + QLatin1Char('/') + QLatin1String(name)).toUtf8());
    QCoreApplication app(argc, argv);
    registerApplicationDefaults();
    DBController::sharedController().checkIfIsFirstStart();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
