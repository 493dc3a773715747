/*
 * Stands in for the system status bar and keeps a record of each item that outlives the item.
 * createItem appends a record and hands out an Item that knows its index, and the item reads and
 * writes its state through the bar. Records are never removed here, so an index stays right and a
 * test can still read an item's length and view after it is gone. The bar must outlive its items,
 * whose destructors write to it.
 */
#pragma once

#include "launcher/StatusBarControlView.h"
#include "launcher/SystemStatusBar.h"

#include <QPointer>

#include <vector>

// A status bar that only records: the lengths of the items it made and which
// of them still live, and the view each one shows.
class FakeStatusBar : public SystemStatusBar
{
public:
    struct Record
    {
        double length = 0;
        bool alive = true;
        // Not owned, and left set when the item dies.
        StatusBarControlView* view = nullptr;
    };

    class Item : public StatusItem
    {
    public:
        // An index and not a pointer to the record, since a later push_back may move the vector's
        // storage.
        Item(FakeStatusBar& bar, size_t index)
            : m_bar(bar)
            , m_index(index)
            , m_frame(0, 0, 22, 22)
        {
        }
        ~Item() override { m_bar.records[m_index].alive = false; }
        double length() const override { return m_bar.records[m_index].length; }
        QRectF buttonFrame() const override { return m_frame; }
        void setButtonFrame(const QRectF& frame) override { m_frame = frame; }
        void addContentView(StatusBarControlView* view) override { m_bar.records[m_index].view = view; }

    private:
        FakeStatusBar& m_bar;
        size_t m_index;
        QRectF m_frame;
    };

    double thickness() const override { return 22.0; }
    std::unique_ptr<StatusItem> createItem(double length) override
    {
        records.push_back({ length, true, nullptr });
        return std::make_unique<Item>(*this, records.size() - 1);
    }
    int aliveCount() const
    {
        int count = 0;
        for (const Record& record : records)
            count += record.alive ? 1 : 0;
        return count;
    }

    std::vector<Record> records;
};
