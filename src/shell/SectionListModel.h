#pragma once

#include "shell/RowListModel.h"

#include <functional>
#include <utility>

// One section of a sectioned list: what its header shows, and its rows as a
// list model of their own.
template<typename Head> struct ListSection
{
    Head head;
    ListModelBase* rows = nullptr;
};

// A list of sections for a view that draws a header over each one's rows:
// the roles of the header (`headRoles`) and `sectionRows`, the section's rows
// with the row roles. Sections are kept by their place and their rows by
// their key, so a redraw after a change keeps the delegates, their focus and
// their state.
template<typename Head, typename Row> class SectionListModel : public RowListModel<ListSection<Head>>
{
public:
    using Rows = RowListModel<Row>;
    using HeadRole = std::pair<QByteArray, std::function<QVariant(const Head&)>>;
    struct Section
    {
        Head head;
        QList<Row> rows;
    };

    SectionListModel(QList<HeadRole> headRoles, QList<typename Rows::Role> rowRoles, typename Rows::Key rowKey,
        QObject* parent = nullptr)
        : RowListModel<ListSection<Head>>(sectionRoles(std::move(headRoles)), parent)
        , m_rowRoles(std::move(rowRoles))
        , m_rowKey(std::move(rowKey))
    {
    }

    // The rows of a section, null past the end.
    Rows* sectionRows(int section) const
    {
        return section >= 0 && section < this->rows().size() ? static_cast<Rows*>(this->at(section).rows) : nullptr;
    }

    void setSections(QList<Section> sections)
    {
        while (this->rows().size() > sections.size()) {
            ListModelBase* gone = this->rows().last().rows;
            this->removeRow(int(this->rows().size()) - 1);
            gone->deleteLater();
        }
        for (int i = 0; i < sections.size(); ++i) {
            Section& section = sections[i];
            if (i < this->rows().size()) {
                sectionRows(i)->assign(std::move(section.rows), m_rowKey);
                this->setRow(i, { std::move(section.head), this->at(i).rows });
                continue;
            }
            auto* rowModel = new Rows(m_rowRoles, this);
            rowModel->appendRows(std::move(section.rows));
            this->appendRows({ ListSection<Head> { std::move(section.head), rowModel } });
        }
    }

private:
    static QList<typename RowListModel<ListSection<Head>>::Role> sectionRoles(QList<HeadRole> headRoles)
    {
        QList<typename RowListModel<ListSection<Head>>::Role> roles;
        for (auto& [name, read] : headRoles)
            roles.append({ name, [read](const ListSection<Head>& s) { return read(s.head); } });
        roles.append(
            { "sectionRows", [](const ListSection<Head>& s) { return QVariant::fromValue<QObject*>(s.rows); } });
        return roles;
    }

    QList<typename Rows::Role> m_rowRoles;
    typename Rows::Key m_rowKey;
};
