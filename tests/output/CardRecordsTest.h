#pragma once

#include "SiteTestSupport.h"

#include "database/KesSet.h"
#include "platform/framework/MessageBox.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>

namespace kes::test {

// A card test over the site collection: the texts of the message boxes kept in m_messages,
// each answered m_nAnswer, and, once OpenCardRecords has run, the collection's records in
// m_set with records 1, 2 and 3 chosen in m_ids.
class CardRecordsTest : public SiteTest {
protected:
    void SetUp() override
    {
        SiteTest::SetUp();
        platform::framework::SetMessageBoxHandler([this](const platform::framework::MessageBoxRequest& r) {
            m_messages << r.text;
            return m_nAnswer;
        });
    }
    void TearDown() override
    {
        platform::framework::SetMessageBoxHandler({});
        m_set.reset();
        SiteTest::TearDown();
    }
    // A snapshot of the records as they stand now, and the three chosen.
    void OpenCardRecords()
    {
        m_set = std::make_unique<CKesSet>(m_db.get());
        ASSERT_TRUE(m_set->Open(platform::odbc::OpenType::Snapshot, QStringLiteral("SELECT * FROM KesData")));
        m_ids.RemoveAll();
        for (int id : {1, 2, 3})
            m_ids.Add(id);
    }

    std::unique_ptr<CKesSet> m_set;
    CRecordIDList m_ids;
    QStringList m_messages;
    int m_nAnswer = platform::framework::IDOK;
};

}  // namespace kes::test
