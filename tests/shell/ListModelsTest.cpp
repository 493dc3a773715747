/*
 * Tests the list models behind the views: rows loaded page by page, rows edited or reassigned,
 * menu entries, and sections with rows of their own. In each test a QAbstractItemModelTester in
 * fatal mode aborts on a breach of the model contract, while ModelSignals counts what a view would
 * be told. PageSource plays the data source with delays and failures on demand; one test reads a
 * real library file instead. Pages load asynchronously, so a test has to wait with settled()
 * before it looks at the rows.
 */
#include "library/repository/FakeLibraryClient.h"
#include "support/LibraryFileTest.h"

#include "shell/MenuEntriesModel.h"
#include "shell/PagedListModel.h"
#include "shell/RowListModel.h"
#include "shell/SectionListModel.h"
#include "support/TestTask.h"

#include <QAbstractItemModelTester>
#include <QCoro/QCoroTimer>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

struct Item
{
    QString id;
    QString title;
};

// The names here are what the tests later pass to role(), which turns them into the role numbers
// that data() and dataChanged use.
QList<RowListModel<Item>::Role> itemRoles()
{
    return { { "itemId", [](const Item& item) { return item.id; } },
        { "title", [](const Item& item) { return item.title; } } };
}

// The id alone makes a row the same row; a different title under the same id is a change of that
// row.
QVariant itemKey(const Item& item)
{
    return item.id;
}

// Builds rows from ids parted by spaces: "a b" gives a with "title a" and b with "title b". The
// title follows from the id, so the same id always yields an equal row, and an empty string yields
// no rows.
QList<Item> items(const QString& ids)
{
    QList<Item> list;
    for (const QString& id : ids.split(u' ', Qt::SkipEmptyParts))
        list.append({ id, u"title "_s + id });
    return list;
}

// Reads through index() and data() as a view would, so it also checks the role mapping. The result
// has the format items() takes, which lets a test compare it with the same kind of string.
template<typename Row> QString idsOf(const RowListModel<Row>& model)
{
    QStringList ids;
    const int role = model.role("itemId");
    for (int i = 0; i < model.rowCount(); ++i)
        ids.append(model.data(model.index(i), role).toString());
    return ids.join(u' ');
}

// Counts what a view is told: rows inserted, removed, moved and changed, and resets.
struct ModelSignals
{
    // The spies connect here, so signals sent before are not counted. Tests create it after the
    // first fill to count only the step they are about.
    explicit ModelSignals(QAbstractItemModel* model)
        : inserted(model, &QAbstractItemModel::rowsInserted)
        , removed(model, &QAbstractItemModel::rowsRemoved)
        , moved(model, &QAbstractItemModel::rowsMoved)
        , changed(model, &QAbstractItemModel::dataChanged)
        , reset(model, &QAbstractItemModel::modelReset)
    {
    }
    QSignalSpy inserted;
    QSignalSpy removed;
    QSignalSpy moved;
    QSignalSpy changed;
    QSignalSpy reset;
};

// A source of `count` rows paged as the repository pages: page p of size n
// holds the rows from n x (p - 1) on. It fails the requests it is told to.
struct PageSource
{
    int count = 25;
    bool withTotal = false;
    // Counted down when a page is asked for, not when the failure arrives.
    int failuresLeft = 0;
    std::chrono::milliseconds delay { 1 };
    // The page numbers in the order they were asked for, failed requests included.
    QList<int> asked;

    // Static and with all values copied in: a request under way keeps the delay and outcome it
    // began with, even when the test changes the fields of the source afterwards.
    static QCoro::Task<PagedList<Item>> page(
        int count, bool withTotal, bool fail, std::chrono::milliseconds delay, int page, int size)
    {
        co_await QCoro::sleepFor(delay);
        if (fail)
            throw std::runtime_error("items error");
        PagedList<Item> list;
        list.page = page;
        list.pageSize = size;
        if (withTotal)
            list.total = count;
        // With 25 rows and size 10, page 3 runs from 20 to 24. With 20 rows, page 3 starts at 20
        // and comes back empty.
        for (int i = (page - 1) * size; i < std::min(count, page * size); ++i)
            list.items.append({ u"i%1"_s.arg(i), u"Item %1"_s.arg(i) });
        co_return list;
    }

    PagedListModel<Item>::Loader loader()
    {
        // Captures the source by pointer, so the source must stay in place as long as the model
        // may load. The tests declare it before the model.
        return [this](int p, int size) {
            asked.append(p);
            const bool fail = failuresLeft > 0;
            if (fail)
                --failuresLeft;
            return page(count, withTotal, fail, delay, p, size);
        };
    }
};

// A failed load counts as settled too, so a test that cares must also look at failed() or the
// rows.
bool settled(const ListModelBase& model)
{
    return waitUntil([&] { return !model.loading(); });
}

} // namespace

// Each page arrives as rows inserted after the ones shown, never as a reset,
// and the list knows its end by each of the rules of the paged queries.
TEST(PagedListModel, PagesAreInsertedAfterTheRowsUpToTheEnd)
{
    struct Case
    {
        const char* name;
        int count;
        bool withTotal;
        int pagesToEnd;
    };
    // With 20 rows and no total, two full pages do not show that the list is over; only the empty
    // third one does. With the total known, the second page already ends it.
    const Case cases[] = {
        { "a short last page", 25, false, 3 },
        { "an empty page after full ones", 20, false, 3 },
        { "a page that reaches the total", 20, true, 2 },
        { "an empty list", 0, false, 1 },
    };
    for (const Case& c : cases) {
        PageSource source;
        source.count = c.count;
        source.withTotal = c.withTotal;
        PagedListModel<Item> model(itemRoles(), 10);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.setLoader(source.loader());
        ModelSignals seen(&model);
        QSignalSpy counted(&model, &ListModelBase::countChanged);

        for (int page = 1; page <= c.pagesToEnd; ++page) {
            ASSERT_TRUE(model.canFetchMore({})) << c.name << " before page " << page;
            model.fetchMore({});
            EXPECT_TRUE(model.loading()) << c.name;
            EXPECT_FALSE(model.canFetchMore({})) << c.name << ": one page at a time";
            ASSERT_TRUE(settled(model)) << c.name;
        }
        EXPECT_TRUE(model.atEnd()) << c.name;
        EXPECT_FALSE(model.canFetchMore({})) << c.name;
        // Asking past the end must be harmless; the size of `asked` on the next line shows that no
        // request went out.
        model.fetchMore({});
        EXPECT_EQ(source.asked.size(), c.pagesToEnd) << c.name << ": nothing asked after the end";
        EXPECT_EQ(model.rowCount(), c.count) << c.name;
        EXPECT_EQ(seen.reset.count(), 0) << c.name;
        // Rounds up to whole pages: 25 rows give 3, 20 give 2 and 0 gives 0. An empty last page
        // inserts nothing, and countChanged follows the same count.
        EXPECT_EQ(seen.inserted.count(), (c.count + 9) / 10) << c.name << ": one insert per page with rows";
        EXPECT_EQ(counted.count(), seen.inserted.count()) << c.name;
        if (c.count > 0) {
            EXPECT_EQ(model.data(model.index(c.count - 1), model.role("itemId")).toString(), u"i%1"_s.arg(c.count - 1))
                << c.name;
        }
    }
}

// A failed page keeps the rows loaded before it, shows the failure and is asked
// again on retry, after which the list goes on where it stopped.
TEST(PagedListModel, AFailedPageWaitsForRetryAndKeepsTheRows)
{
    PageSource source;
    PagedListModel<Item> model(itemRoles(), 10);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setLoader(source.loader());
    model.fetchMore({});
    ASSERT_TRUE(settled(model));

    // Only the next request fails, so the retry further down succeeds without any change to the
    // source.
    source.failuresLeft = 1;
    model.fetchMore({});
    ASSERT_TRUE(settled(model));
    EXPECT_TRUE(model.failed());
    EXPECT_EQ(model.errorText(), u"items error"_s);
    EXPECT_EQ(model.rowCount(), 10);
    EXPECT_FALSE(model.canFetchMore({})) << "a view scrolled to the end does not hammer a failing source";

    model.retry();
    ASSERT_TRUE(settled(model));
    EXPECT_FALSE(model.failed());
    EXPECT_TRUE(model.errorText().isEmpty());
    EXPECT_EQ(model.rowCount(), 20);
    // Page 2 appears twice because the failure did not move the list on: the retry asks for the
    // same page again and not for page 3.
    EXPECT_EQ(source.asked, (QList<int> { 1, 2, 2 }));
    model.fetchMore({});
    ASSERT_TRUE(settled(model));
    EXPECT_TRUE(model.atEnd());
    EXPECT_EQ(idsOf(model).split(u' ').size(), 25);
}

// A reload starts over from the first page; a page of the list before it that
// arrives late is dropped.
TEST(PagedListModel, AReloadDropsAPageOfTheListBefore)
{
    PageSource source;
    source.delay = 50ms;
    PagedListModel<Item> model(itemRoles(), 10);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setLoader(source.loader());
    model.fetchMore({});
    // Comes while page 1 is still loading and must be ignored; the list of asked pages at the end
    // holds no second request for it.
    model.fetchMore({});
    ASSERT_TRUE(settled(model));
    source.delay = 80ms;
    model.fetchMore({});
    // Page 2 is already under way with its 80 ms. Only the reload gets the short delay, so its
    // page 1 arrives first and the stale page 2 comes later.
    source.delay = 1ms;
    model.reload();
    ASSERT_TRUE(settled(model));
    // The condition never holds, so this just runs the event loop for 150 ms, long enough for the
    // late page 2 to arrive and be dropped.
    waitUntil([] { return false; }, 150ms);
    EXPECT_EQ(model.rowCount(), 10);
    EXPECT_EQ(model.pagesLoaded(), 1);
    EXPECT_EQ(idsOf(model).left(6), u"i0 i1 "_s);
    EXPECT_EQ(source.asked, (QList<int> { 1, 2, 1 }));
}

// The paged song query of a real library file, read to its end through the model.
class PagedListModelOnALibrary : public LibraryFileTest
{
};

TEST_F(PagedListModelOnALibrary, ReadsEverySongOnceInOrder)
{
    FakeLibraryClient client;
    QList<LibrarySong> songs;
    // The ids are padded to four digits, "s0000" to "s0044", so that their order as text is also
    // their order as numbers. Unpadded, "s10" would sort before "s2".
    for (int i = 0; i < 45; ++i)
        songs.append(librarySongFromSong(client.song(u"s%1"_s.arg(i, 4, 10, QChar(u'0')))));
    runTask(repository->saveSongs(songs));
    LibraryRepository* library = repository;
    PagedListModel<LibrarySong> model({ { "itemId", [](const LibrarySong& song) { return song.id; } } }, 20);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setLoader([library](int page, int size) { return library->querySongs({}, page, size, { SortType::idAsc }); });
    ModelSignals seen(&model);
    // Ends after pages of 20, 20 and 5 rows. A failed page would end the loop as well, since
    // canFetchMore is false then, which is why atEnd() is checked next.
    while (model.canFetchMore({})) {
        model.fetchMore({});
        ASSERT_TRUE(settled(model));
    }
    EXPECT_TRUE(model.atEnd());
    EXPECT_EQ(model.pagesLoaded(), 3);
    EXPECT_EQ(seen.inserted.count(), 3);
    EXPECT_EQ(seen.reset.count(), 0);
    QStringList expected;
    for (int i = 0; i < 45; ++i)
        expected.append(u"s%1"_s.arg(i, 4, 10, QChar(u'0')));
    EXPECT_EQ(idsOf(model), expected.join(u' '));
}

// Rows the bus says changed, moved or came are told row by row: a moved row
// keeps its delegate, an unchanged role is not told as changed.
TEST(RowListModel, ChangesAreToldRowByRow)
{
    RowListModel<Item> model(itemRoles());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.appendRows(items(u"a b c d"_s));
    ModelSignals seen(&model);

    // The second argument is the row's index after the move: a goes from 0 to 2, so "a b c d"
    // becomes "b c a d".
    model.moveRow(0, 2);
    EXPECT_EQ(idsOf(model), u"b c a d"_s);
    model.moveRow(3, 0);
    EXPECT_EQ(idsOf(model), u"d b c a"_s);
    EXPECT_EQ(seen.moved.count(), 2);

    model.updateRows([](const Item& item) { return item.id == u"c"_s; }, [](Item& item) { item.title = u"new"_s; });
    ASSERT_EQ(seen.changed.count(), 1);
    // The order is now d b c a, so c is row 2. The first argument of dataChanged is the top left
    // index, the third the list of changed roles.
    EXPECT_EQ(seen.changed.at(0).at(0).toModelIndex().row(), 2);
    EXPECT_EQ(seen.changed.at(0).at(2).value<QList<int>>(), (QList<int> { model.role("title") }));
    model.setRow(0, model.at(0));
    EXPECT_EQ(seen.changed.count(), 1) << "nothing changed, nothing told";

    // "d b c a" becomes "d e b c a", and without its first row "e b c a".
    model.insertRow(1, { u"e"_s, u"title e"_s });
    model.removeRow(0);
    EXPECT_EQ(idsOf(model), u"e b c a"_s);
    EXPECT_EQ(seen.reset.count(), 0);
}

// Assigning a new list keeps the rows that stay: they move and change, the
// others come and go.
TEST(RowListModel, AssignKeepsTheRowsThatStay)
{
    struct Case
    {
        QString before;
        QString after;
        int inserted;
        int removed;
    };
    // In the last case c goes, d and e come, and a and b change places: two inserts, one removal,
    // and a move that is not counted here.
    const Case cases[] = {
        { u"a b c"_s, u"a b c"_s, 0, 0 },
        { u"a b c"_s, u"c a b"_s, 0, 0 },
        { u"a b c"_s, u"a x c"_s, 1, 1 },
        { u""_s, u"a b"_s, 2, 0 },
        { u"a b c d"_s, u"d"_s, 0, 3 },
        { u"a b c"_s, u"b d a e"_s, 2, 1 },
    };
    for (const Case& c : cases) {
        RowListModel<Item> model(itemRoles());
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.appendRows(items(c.before));
        ModelSignals seen(&model);
        model.assign(items(c.after), itemKey);
        const std::string name = (c.before + u" -> "_s + c.after).toStdString();
        EXPECT_EQ(idsOf(model), c.after) << name;
        EXPECT_EQ(seen.inserted.count(), c.inserted) << name;
        // Only asks whether rows were removed, since one signal may cover several neighbours, as
        // with a, b and c in the case that leaves only d. Inserts are compared exactly, one signal
        // per row.
        EXPECT_EQ(seen.removed.count() > 0, c.removed > 0) << name;
        EXPECT_EQ(seen.reset.count(), 0) << name;
        EXPECT_EQ(seen.changed.count(), 0) << name << ": the kept rows are the same";
    }
}

// A menu fills its items as they are inserted and does not follow a moved
// one: entries of the same keys only change their roles; any other list of
// keys comes in order, never by moves.
TEST(MenuEntriesModel, OtherKeysComeInOrderAndTheSameKeysOnlyChange)
{
    // `enabled` applies to every entry of the list, so calling this twice with the same keys gives
    // entries that differ in that one role.
    auto choices = [](const QString& keys, bool enabled = true) {
        QList<MenuChoice> list;
        for (const QString& key : keys.split(u' ', Qt::SkipEmptyParts))
            list.append({ .key = key, .label = key.toUpper(), .enabled = enabled });
        return list;
    };
    auto keysOf = [](const MenuEntriesModel& model) {
        QStringList keys;
        for (const MenuChoice& entry : model.rows())
            keys.append(entry.key);
        return keys.join(u' ');
    };
    MenuEntriesModel menu;
    QAbstractItemModelTester tester(&menu, QAbstractItemModelTester::FailureReportingMode::Fatal);
    menu.setEntries(choices(u"starred rating decade clear"_s));
    ModelSignals seen(&menu);

    menu.setEntries(choices(u"starred decade clear"_s));
    EXPECT_EQ(keysOf(menu), u"starred decade clear"_s);
    // The two kept keys now stand in reverse order. A plain list model would move a row here; the
    // menu has to remove and insert instead.
    menu.setEntries(choices(u"clear starred"_s));
    EXPECT_EQ(keysOf(menu), u"clear starred"_s);
    EXPECT_EQ(seen.moved.count(), 0);
    EXPECT_EQ(seen.reset.count(), 0);

    const qsizetype inserted = seen.inserted.count();
    menu.setEntries(choices(u"clear starred"_s, false));
    // Same keys in the same order, so no row comes or goes; the two entries each report one
    // change, of the enabled role alone.
    EXPECT_EQ(seen.inserted.count(), inserted);
    ASSERT_EQ(seen.changed.count(), 2);
    EXPECT_EQ(seen.changed.at(0).at(2).value<QList<int>>(), (QList<int> { menu.role("enabled") }));

    // Plain labels get their place as key, "0" and "1". A place past the end has an empty label,
    // not a crash.
    menu.setLabels({ u"None"_s, u"Google"_s });
    EXPECT_EQ(keysOf(menu), u"0 1"_s);
    EXPECT_EQ(menu.labelAt(1), u"Google"_s);
    EXPECT_EQ(menu.labelAt(2), QString());
}

// A redraw keeps each section's row model by its place and the rows by their
// key; sections past the new end go.
TEST(SectionListModel, SectionsStayByPlaceAndRowsByKey)
{
    SectionListModel<QString, Item> sections(
        { { "title", [](const QString& title) { return title; } } }, itemRoles(), itemKey);
    QAbstractItemModelTester tester(&sections, QAbstractItemModelTester::FailureReportingMode::Fatal);
    sections.setSections({ { u"One"_s, items(u"a b"_s) }, { u"Two"_s, items(u"c"_s) } });
    ASSERT_EQ(sections.count(), 2);
    RowListModel<Item>* first = sections.sectionRows(0);
    ASSERT_TRUE(first);
    // Watches the inner model of the first section, so the counts below tell whether its rows were
    // kept across the redraw.
    ModelSignals firstSeen(first);
    EXPECT_EQ(sections.data(sections.index(0), sections.role("sectionRows")).value<QObject*>(), first);

    // The first place keeps its row model although the title changes. Its rows go from "a b" to "b
    // a x", where only x is new, hence a single insert. The second place is gone and its row model
    // is no longer handed out.
    sections.setSections({ { u"First"_s, items(u"b a x"_s) } });
    EXPECT_EQ(sections.count(), 1);
    EXPECT_EQ(sections.sectionRows(0), first);
    EXPECT_EQ(sections.data(sections.index(0), sections.role("title")).toString(), u"First"_s);
    EXPECT_EQ(idsOf(*first), u"b a x"_s);
    EXPECT_EQ(firstSeen.inserted.count(), 1);
    EXPECT_EQ(firstSeen.reset.count(), 0);
    EXPECT_EQ(sections.sectionRows(1), nullptr);
}
