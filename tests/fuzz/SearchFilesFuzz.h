#pragma once
// One fuzz step over the readers of saved searches and keyword queries and the query reading:
// any bytes are refused or read, never a crash; what is read writes back to a file that reads
// the same, and no group ever holds a keyword identifier that is not there. Shared by the
// libFuzzer target and the bounded loop of the normal test run.

#include "database/KesSet.h"
#include "document/KeywordQuery.h"
#include "document/SearchCriteria.h"

#include <QByteArrayView>

#include <cstdlib>
#include <memory>

namespace kes::fuzz {

// A set's columns without a database: TAGS, a text, a number and a date column, two long texts.
// It is never destroyed: a record set's teardown wants the application object, which a fuzz
// run has not.
inline const CKesSet& FuzzSet()
{
    static const CKesSet* const set = [] {
        auto* s = new CKesSet(nullptr);
        const struct {
            const char* name;
            int type;
        } columns[] = {{"TAGS", CKesSet::TYPE_INTEGER}, {"Title", CKesSet::TYPE_VARCHAR}, {"Width", CKesSet::TYPE_INTEGER},
                       {"Shot", CKesSet::TYPE_TIMESTAMP}};
        for (const auto& c : columns) {
            auto info = std::make_unique<CColumnInfo>();
            info->m_strName = info->m_strSqlName = info->m_strLabel = QString::fromLatin1(c.name);
            info->m_nSqlType = c.type;
            s->m_columns.push_back(std::move(info));
        }
        s->m_strLongTextLabels = QStringList{QStringLiteral("Description"), QStringLiteral("Notes")};
        return s;
    }();
    return *set;
}

inline void FuzzSearchFiles(QByteArrayView bytes)
{
    std::vector<std::unique_ptr<CSearchCriterion>> read;
    if (ReadSavedSearch(bytes, FuzzSet(), &read) == SavedSearchResult::Ok) {
        CSearchCriteria criteria;
        criteria.m_criteria = std::move(read);
        std::vector<std::unique_ptr<CSearchCriterion>> again;
        if (criteria.Count() <= 0xFFFF) {
            if (ReadSavedSearch(WriteSavedSearch(criteria), FuzzSet(), &again) != SavedSearchResult::Ok
                || int(again.size()) != criteria.Count())
                std::abort();
            for (size_t i = 0; i < again.size(); ++i)
                if (!again[i]->SameAs(*criteria.m_criteria[i]) || again[i]->m_nConnector != criteria.m_criteria[i]->m_nConnector)
                    std::abort();
        }
    } else if (!read.empty()) {
        std::abort();
    }

    QStringList lines;
    if (ReadKeywordQuery(bytes, &lines)) {
        QStringList again;
        if (lines.size() <= 0xFFFF && (!ReadKeywordQuery(WriteKeywordQuery(lines), &again) || again != lines))
            std::abort();
        KeywordQuery groups;
        QString missing;
        const auto find = [](const QString& k) -> std::int32_t {
            return k == QLatin1String("sea") ? 1 : k == QLatin1String("NOT x") ? 2 : 0;
        };
        if (ParseQueryLines(lines, find, &groups, &missing)) {
            for (const KeywordGroup& g : groups)
                for (const std::int32_t kid : g)
                    if (kid == 0 || g.empty())
                        std::abort();
        } else if (!groups.empty()) {
            std::abort();
        }
    } else if (!lines.isEmpty()) {
        std::abort();
    }
}

}  // namespace kes::fuzz
