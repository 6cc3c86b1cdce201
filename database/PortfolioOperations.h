#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class CKesSet;

// The portfolios of a collection (KesFols: PID, PORTFOLIO) and the portfolio a record set serves
// (its m_lPortfolioID). A portfolio keeps its records in KesP2ID, ordered by SEQNO; a record is
// in a portfolio at most once (the unique index KesP2IDK on PID and ID). Names may repeat, so a
// portfolio is changed by its PID, never by its name. Every change of more than one row is one
// transaction on the collection's connection: it happens whole or not at all.

// Called for each record appended.
using RecordArrivedCallback = std::function<void(std::int32_t id)>;

// Appends the records that are not yet in the set's portfolio, in the order given and each
// once, after its last SEQNO, and enters them into the set's lists; `arrived` (when given) is
// told of each. A record whose row cannot be written is reported with the engine's message and
// the next one follows. The number of records appended; -1 when the set serves no portfolio or
// the portfolio's rows cannot be read (nothing is then appended).
int AppendToPortfolio(CKesSet& set, const RecordArrivedCallback& arrived, const std::vector<std::int32_t>& ids);

// Every portfolio's name and PID, in name order (appended to the caller's lists). False, with
// message 30249, when the table cannot be read.
bool ListPortfolios(CKesSet& set, QStringList& names, std::vector<std::int32_t>& pids);
// A new portfolio holding the records in the order given (SEQNO 0, 1, ...), under the highest
// PID plus one; a PID taken meanwhile makes the next one be tried. The new PID, or 0 with
// message 30250 (nothing is then made).
std::int32_t CreatePortfolio(CKesSet& set, const QString& name, const std::vector<std::int32_t>& ids);
// Gives the portfolio a new name. False when there is no such portfolio, or (message 30239)
// when the table cannot be read, or (message 30252) when the change is refused.
bool RenamePortfolio(CKesSet& set, std::int32_t pid, const QString& name);
// Removes the portfolio and its rows of KesP2ID together; its records stay in the collection.
// False when there is no such portfolio, or (message 30239) when the table cannot be read, or
// (message 30251) when the removal is refused (nothing is then removed).
bool DeletePortfolio(CKesSet& set, std::int32_t pid);
// Moves the records (each in the set's visible and full lists) together, in the order given,
// before the record at visible position `target` (clamped to 0 .. count; the count moves them
// to the end), and numbers every member's SEQNO by its place in the full list. True at once for
// a set that serves no portfolio; false when the new order cannot be stored (the set is then
// read again as stored).
bool MoveInPortfolio(CKesSet& set, const std::vector<std::int32_t>& ids, int target);

// The strings of the portfolio operations.
inline constexpr unsigned IDS_PORTFOLIO_TABLE_NOT_OPENED = 30239;
inline constexpr unsigned IDS_PORTFOLIOS_NOT_LISTED = 30249;
inline constexpr unsigned IDS_PORTFOLIO_NOT_CREATED = 30250;
inline constexpr unsigned IDS_PORTFOLIO_NOT_DELETED = 30251;
inline constexpr unsigned IDS_PORTFOLIO_NOT_RENAMED = 30252;
// Tries of one new portfolio when its PID is taken meanwhile.
inline constexpr int kPortfolioAttempts = 16;
