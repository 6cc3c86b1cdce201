#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class CKesSet;

// The portfolio a record set serves (its m_lPortfolioID): records appended at its end. A
// portfolio keeps its records in KesP2ID, ordered by SEQNO; a record is in a portfolio at most
// once (the unique index KesP2IDK on PID and ID).

// Called for each record appended.
using RecordArrivedCallback = std::function<void(std::int32_t id)>;

// Appends the records that are not yet in the set's portfolio, in the order given and each
// once, after its last SEQNO, and enters them into the set's lists; `arrived` (when given) is
// told of each. A record whose row cannot be written is reported with the engine's message and
// the next one follows. The number of records appended; -1 when the set serves no portfolio or
// the portfolio's rows cannot be read (nothing is then appended).
int AppendToPortfolio(CKesSet& set, const RecordArrivedCallback& arrived, const std::vector<std::int32_t>& ids);

// Moves the records (each in the set's portfolio) together, in the order given, before the
// record at visible position `target` (clamped to 0 .. count; the count moves them to the
// end), and numbers every member's SEQNO by its place in the portfolio's order from 0. True at
// once for a set that serves no portfolio; false when the order cannot be read or stored. The
// set's lists are left as they were: the caller reads the set again.
bool MoveInPortfolio(CKesSet& set, const std::vector<std::int32_t>& ids, int target);
