// The work-record helpers reached by function pointer: link and counter,
// the score comparison with its limit rule, and the strict candidate order.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "core/runtime/GVertex.h"
#include "core/runtime/VertexWorkRecord.h"

TEST(VertexWorkRecord, LinkAndCounterOnlyWithARecord)
{
    GVertex bare, v;
    VertexWorkRecord r;
    v.m_WorkPtr = &r;
    // The value 99 shows whether the call writes its output: without a record it must stay as it
    // was.
    int count = 99;
    int marker = 0;
    EXPECT_EQ(VertexLinkGet(&bare, &count), nullptr);
    EXPECT_EQ(count, 99);
    VertexLinkAdd(&bare, &marker, 3);  // nothing to change
    EXPECT_EQ(bare.m_WorkPtr, nullptr);

    VertexLinkAdd(&v, &marker, 3);
    // The counter accumulates, 3 - 5 = -2, so a negative step is valid.
    VertexLinkAdd(&v, &marker, -5);
    EXPECT_EQ(VertexLinkGet(&v, &count), &marker);
    EXPECT_EQ(count, -2);
    r.m_Counter = 32767;
    // The null link is stored too, replacing the marker, so the next read returns null although a
    // record exists.
    VertexLinkAdd(&v, nullptr, 1);  // 16 bits: wraps
    EXPECT_EQ(VertexLinkGet(&v, &count), nullptr);
    EXPECT_EQ(count, -32768);
}

TEST(VertexWorkRecord, ScoreComparisonPutsLargerFirstUnlessOneObjectIsBeyondTheLimit)
{
    GVertex a, b;
    VertexWorkRecord ra, rb;
    a.m_WorkPtr = &ra;
    b.m_WorkPtr = &rb;
    // The comparison takes the address of a vertex pointer, as a qsort callback over an array of
    // pointers does.
    GVertex* pa = &a;
    GVertex* pb = &b;
    struct Case {
        float sa, sb;
        float* la;
        float* lb;
        int expected;
    };
    float small = 1.0f, huge = 2e38f;
    // With exactly one object beyond the limit the result is 1 whichever side holds it, though
    // scores 2 and 1 alone would give -1. With both beyond (2e38 each) or neither, the scores
    // decide again.
    const Case cases[] = {
        {1.0f, 2.0f, nullptr, nullptr, 1},  {2.0f, 1.0f, nullptr, nullptr, -1}, {3.0f, 3.0f, nullptr, nullptr, 0},
        {2.0f, 1.0f, &huge, nullptr, 1},    {2.0f, 1.0f, nullptr, &huge, 1},    {2.0f, 1.0f, &huge, &huge, -1},
        {2.0f, 1.0f, &small, &huge, 1},     {1.0f, 2.0f, &small, &small, 1},
    };
    for (const Case& c : cases) {
        ra.m_Score = c.sa;
        rb.m_Score = c.sb;
        ra.m_Limit = c.la;
        rb.m_Limit = c.lb;
        EXPECT_EQ(VertexScoreCompare(&pa, &pb), c.expected) << c.sa << " " << c.sb;
    }
    // A lower limit makes an ordinary object count as beyond it.
    ra.m_Score = 2.0f;
    rb.m_Score = 1.0f;
    ra.m_Limit = &small;
    rb.m_Limit = nullptr;
    EXPECT_EQ(VertexScoreCompare(&pa, &pb), -1);
    VertexScoreLimitSet(0.5f);
    EXPECT_EQ(VertexScoreCompare(&pa, &pb), 1);
    // The limit persists between calls, so leaving 0.5 in place would affect later comparisons.
    VertexScoreLimitSet(1e38f);
    EXPECT_EQ(VertexScoreLimit(), 1e38f);
}

TEST(VertexWorkRecord, CandidateOrderIsStrictAndKeepsEqualScoresApart)
{
    // Both vectors get their full size here because records and set hold addresses into them;
    // growing either later could leave those dangling.
    std::vector<GVertex> v(6);
    std::vector<VertexWorkRecord> r(6);
    const float scores[6] = {1.0f, 5.0f, 5.0f, 1e38f, 0.0f, 5.0f};
    for (int i = 0; i < 6; ++i) {
        r[i].m_Score = scores[i];
        v[i].m_WorkPtr = &r[i];
    }
    std::set<const GVertex*, bool (*)(const GVertex*, const GVertex*)> set(&CandidateEdgeLess);
    for (const GVertex& x : v)
        set.insert(&x);
    set.insert(&v[2]);  // already there
    // Three vertices share score 5. An order by score alone would treat them as duplicates and
    // leave 4 entries.
    ASSERT_EQ(set.size(), 6u);
    EXPECT_EQ(*set.begin(), &v[3]);  // queued points (score 1e38) first
    EXPECT_EQ(*set.rbegin(), &v[4]);
    for (const GVertex& x : v)
        EXPECT_FALSE(CandidateEdgeLess(&x, &x));
}
