/*
 * Checks the text form of IGES fields and fixed-width records, then that an octree hands back an
 * already held point in place of a near one.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/runtime/IgesRecord.h"
#include "core/spatial/PointOctree.h"
#include "core/runtime/GPointSimple.h"

TEST(IgesRecord, HollerithAndReals)
{
    EXPECT_EQ(IgesHollerith("MM", ','), "2HMM,");
    EXPECT_EQ(IgesHollerith("0", 0), "1H0");
    EXPECT_EQ(IgesRealFormat(1.0), "1.0");
    EXPECT_EQ(IgesRealFormat(-0.5), "-0.5");
    EXPECT_EQ(IgesRealFormat(1e20), "1.0E+20");
    EXPECT_EQ(IgesRealFormat(1.5e-7), "1.5E-07");
    EXPECT_EQ(IgesRealFormat(1.0 / 3), "0.333333333333333");
}

TEST(IgesRecord, RecordsHaveEightyColumnsAndReportWhatDidNotFit)
{
    // Each record has 68 data columns, a number right-aligned in 4, the section letter and a
    // 7-wide sequence: 68 + 4 + 1 + 7 = 80. The return value counts the characters cut off, here
    // 12, and the shared counter advances on each call, even for empty text.
    std::FILE* f = std::tmpfile();
    int sequence = 0;
    EXPECT_EQ(IgesLineWrite("406,2,0,1H0;", f, 1, 'P', &sequence), 0);
    EXPECT_EQ(IgesLineWrite(std::string(80, 'x'), f, 123, 'P', &sequence), 80 - 68);
    EXPECT_EQ(IgesLineWrite("", f, -1, 'S', &sequence), 0);
    EXPECT_EQ(sequence, 3);
    std::rewind(f);
    char line[128];
    std::fgets(line, sizeof line, f);
    EXPECT_EQ(std::string(line), "406,2,0,1H0;" + std::string(59, ' ') + "1P      1\r\n");
    std::fgets(line, sizeof line, f);
    EXPECT_EQ(std::string(line), std::string(68, 'x') + " 123P      2\r\n");
    std::fclose(f);
}

TEST(PointOctree, KeepsTheFirstOfNearPoints)
{
    // d lies 0.5 from c, beyond 0.4, so it is stored; e lies 0.05 from d, within 0.1, so d is
    // returned.
    GPointSimple a(0, 0, 0), b(0.000001f, 0, 0), c(1, 0, 0), d(1, 0.5f, 0), e(1, 0.55f, 0);
    PointOctree tree;
    EXPECT_EQ(tree.InsertUnique(&a, 0.0), &a);
    EXPECT_EQ(tree.InsertUnique(&b, 0.0), &a);
    EXPECT_EQ(tree.InsertUnique(&c, 0.0), &c);
    EXPECT_EQ(tree.InsertUnique(&d, 0.4), &d);
    EXPECT_EQ(tree.InsertUnique(&e, 0.1), &d);
    tree.Destroy();
    EXPECT_EQ(tree.InsertUnique(&b, 0.0), &b);
}
