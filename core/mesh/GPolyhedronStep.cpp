// STEP export of meshes: an AP214 faceted boundary representation, one
// VERTEX_POINT per vertex, one EDGE_CURVE per edge (shared edges written once
// and used by both faces), one ADVANCED_FACE on its own PLANE per triangle,
// in a closed shell when the mesh has no border edge.
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "core/runtime/IgesRecord.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/TextLineWriter.h"
#include "core/runtime/TableIterator.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Util1.h"
#include "core/mesh/TriangleCorner.h"

namespace {

// Writes entity lines: the "#n = " prefix from the running counter (none
// while it is -1), and texts longer than the line folded after one of
// "(,;)" with continuation lines that begin with one blank.
class StepLines {
public:
    explicit StepLines(TextLineWriter& out) : m_Out(out) {}

    // One call writes one entity and takes one number, however many lines the text folds into.
    // SaveStep counts on this when it works out references to entities it has yet to write.
    void Entity(std::string_view text)
    {
        std::size_t column = 0;
        if (m_Counter != -1) {
            char prefix[32];
            const int n = std::snprintf(prefix, sizeof prefix, "#%ld = ", m_Counter);
            m_Out.Text(std::string_view(prefix, static_cast<std::size_t>(n)));
            column = static_cast<std::size_t>(n);
            ++m_Counter;
        }
        // The prefix uses up part of the first line: with the counter at 12, "#12 = " takes 6
        // characters and leaves 94 for text.
        std::size_t limit = 100 - column;
        std::size_t pos = 0;
        while (text.size() - pos > limit) {
            const std::size_t beyond = pos + limit;
            std::size_t end = std::string_view::npos;
            // Searches backwards from the first character that no longer fits. That position is a
            // valid index because the loop runs only while more than limit characters remain.
            for (std::size_t k = beyond + 1; k-- > pos;) {
                if (IsBreak(text[k])) {
                    // A break character inside the limit stays at the end of its line. One lying
                    // exactly at the limit would make the line one too long, so it opens the next
                    // line instead.
                    end = k < beyond ? k + 1 : k;
                    break;
                }
            }
            // With no break character in reach, the token is left whole and the line runs past the
            // limit up to the next break character, or to the end of the text.
            if (end == std::string_view::npos) {
                end = text.size();
                for (std::size_t k = beyond + 1; k < text.size(); ++k)
                    if (IsBreak(text[k])) {
                        end = k;
                        break;
                    }
            }
            const std::string_view piece = text.substr(pos, end - pos);
            m_Out.Text(piece);
            if (piece.empty() || piece.back() != '\n')
                m_Out.Eol();
            m_Out.Char(' ');
            // The leading blank takes one column, so continuation lines hold 99 characters of
            // text.
            limit = 99;
            pos = end;
        }
        const std::string_view rest = text.substr(pos);
        m_Out.Text(rest);
        if (rest.empty() || rest.back() != '\n')
            m_Out.Eol();
    }

    template <class... A>
    void Format(const char* format, A... args)
    {
        // Text beyond 511 characters is cut, so only short entities with numeric arguments go
        // through here; text of open length, such as the product name, is passed to Entity
        // directly.
        char text[512];
        const int n = std::snprintf(text, sizeof text, format, args...);
        Entity(std::string_view(text, n < 0 ? 0 : static_cast<std::size_t>(n) < sizeof text ? n : sizeof text - 1));
    }

    // Public because SaveStep starts the numbering, reads the number the next entity will get, and
    // moves it past the shell, which it writes by hand.
    long m_Counter = -1;

private:
    static bool IsBreak(char c) { return c == '(' || c == ',' || c == ';' || c == ')'; }
    TextLineWriter& m_Out;
};

// "(x,y,z)" with each component in the IGES real form.
std::string Triple(double x, double y, double z)
{
    return "(" + IgesRealFormat(x) + "," + IgesRealFormat(y) + "," + IgesRealFormat(z) + ")";
}

// A unit direction; a zero or non-finite vector (a zero-length edge, a
// triangle of zero area) takes the fallback instead of dividing by zero.
GVector3 UnitOr(const GVector3& v, const GVector3& fallback)
{
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // The negated test also catches NaN. Squaring can overflow or underflow too: a component of
    // 1e200 gives an infinite length and one of 1e-170 a zero length, and both take the fallback.
    if (!(length > 0.0) || !std::isfinite(length))
        return fallback;
    return GVector3(v.x / length, v.y / length, v.z / length);
}

// A STEP string: quotes doubled, backslashes doubled, characters outside
// printable ASCII as \X2\hhhh\X0\.
std::string StepString(const VtnString& text)
{
    std::string out;
    const char16_t* w = text.m_Wide ? text.m_Wide : u"";
    for (; *w; ++w) {
        const char16_t c = *w;
        if (c == u'\'') {
            out += "''";
        } else if (c == u'\\') {
            out += "\\\\";
        } else if (c >= 32 && c < 127) {
            out += static_cast<char>(c);
        } else {
            char hex[16];
            // The four hex digits stand for one 16-bit unit: U+00E9 becomes \X2\00E9\X0\, 12
            // characters, which fits the buffer with its terminator.
            std::snprintf(hex, sizeof hex, "\\X2\\%04X\\X0\\", static_cast<unsigned>(c));
            out += hex;
        }
    }
    return out;
}

VtnString FileNameOf(const VtnString& path)
{
    const char16_t* w = path.m_Wide ? path.m_Wide : u"";
    const char16_t* name = w;
    for (const char16_t* p = w; *p; ++p)
        if (*p == u'/' || *p == u'\\')
            name = p + 1;
    // A path without a separator comes back whole, and one that ends in a separator gives an empty
    // name.
    return VtnString(name);
}

}  // namespace

long GPolyhedron::SaveStep(VtnString path, Thermometer* progress)
{
    const unsigned long vertexCount = m_Vertices.GetCount();
    const unsigned long triangleCount = m_Triangles.GetCount();
    // The total matches the calls of advance: one per vertex, and per triangle three for its
    // sides, one for its face and one for its entry in the shell list.
    ThermProgress therm(progress, VtnString("Writing ascii STEP file..."),
                        static_cast<unsigned int>(vertexCount + 5 * triangleCount));
    unsigned long step = 0;
    auto advance = [&]() {
        if (progress)
            therm.Progress(static_cast<double>(++step), 1);
    };
    TextLineWriter out(path);
    StepLines lines(out);

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    lines.Entity("ISO-10303-21;");
    lines.Entity("HEADER;");
    lines.Entity(" FILE_DESCRIPTION(('STEP Model'),'1');");
    // tm_year counts from 1900 and tm_mon from 0, hence the two corrections below.
    lines.Format(" FILE_NAME('Vortana mesh','%d-%02d-%02dT%02d:%02d:%02d',('Author'),('Ostrandel'),"
                 "'Vortana Library STEP processor V1.0','Ostrandel mesh library support','');",
                 local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    lines.Entity(" FILE_SCHEMA(('AUTOMOTIVE_DESIGN'));");
    lines.Entity("ENDSEC;");
    lines.Entity("DATA;");
    out.Text("/*\n\n Generated by the Vtncore80 mesh library\n Ostrandel, mesh exchange formats\n\n*/\n");

    // Numbering starts here, so the header lines above carry no numbers. The references in the
    // next entities are written out by hand for #1 to #13; adding, removing or moving one of them
    // means renumbering these, as well as the #10 and #3 used at the end.
    lines.m_Counter = 1;
    lines.Entity("APPLICATION_PROTOCOL_DEFINITION('draft international standard','automotive_design',1998,#2);");
    lines.Entity("APPLICATION_CONTEXT('automotive_design');");
    lines.Entity("( GEOMETRIC_REPRESENTATION_CONTEXT(3) GLOBAL_UNCERTAINTY_ASSIGNED_CONTEXT((#7)) "
                 "GLOBAL_UNIT_ASSIGNED_CONTEXT((#4,#5,#6)) REPRESENTATION_CONTEXT('','WORKASPACE'));");
    lines.Entity("( LENGTH_UNIT() NAMED_UNIT(*) SI_UNIT(.MILLI.,.METRE.));");
    lines.Entity("( NAMED_UNIT(*) PLANE_ANGLE_UNIT() SI_UNIT($,.RADIAN.));");
    lines.Entity("( NAMED_UNIT(*) SI_UNIT($,.STERADIAN.) SOLID_ANGLE_UNIT());");
    lines.Format("UNCERTAINTY_MEASURE_WITH_UNIT(LENGTH_MEASURE(%E),#4,'distance_accuracy_value', '');",
                 static_cast<double>(Util1::AbsoluteAccuracyGet()));
    const std::string name = StepString(FileNameOf(path));
    lines.Entity("PRODUCT('" + name + "','" + name + "','',(#9));");
    lines.Entity("PRODUCT_CONTEXT('',#2,'mechanical');");
    lines.Entity("PRODUCT_DEFINITION_SHAPE('','',#11);");
    lines.Entity("PRODUCT_DEFINITION('UNKNOWN','',#12,#13);");
    lines.Entity("PRODUCT_DEFINITION_FORMATION('','',#8);");
    lines.Entity("PRODUCT_DEFINITION_CONTEXT('detailed design',#2,'design');");

    // Entity numbers by table position: no record is hung on the mesh, so
    // nothing is left behind when the export stops on an exception.
    std::vector<long> vertexPoint(vertexCount, 0);
    struct TriangleNumbers {
        // Zero means that this triangle did not write the side. No real edge can have that number,
        // since the fixed entities already take #1 to #13.
        long edge[3];
        long face;
        bool seen;
    };
    std::vector<TriangleNumbers> numbers(triangleCount, TriangleNumbers{{0, 0, 0}, 0, false});

    for (TableIteratorOf<GVertex1> it = m_Vertices.First(); it != m_Vertices.End(); ++it) {
        const GVertex1& v = **it;
        advance();
        // Taken before the call below raises the counter. Each vertex uses two numbers, so the
        // first is #14 with its point at #15, and the second is #16. The tables are indexed by
        // m_Index, which must therefore lie below the element count.
        vertexPoint[v.m_Index] = lines.m_Counter;
        lines.Format("VERTEX_POINT('',#%ld);", lines.m_Counter + 1);
        lines.Entity("CARTESIAN_POINT(''," + Triple(v.x, v.y, v.z) + ");");
    }

    bool closed = true;
    for (TableIteratorOf<GTriangle1> it = m_Triangles.First(); it != m_Triangles.End(); ++it) {
        const GTriangle1* t = *it;
        TriangleNumbers& own = numbers[t->m_Index];
        own.seen = true;
        for (int i = 0; i < 3; ++i) {
            advance();
            const GVertex1* s = t->m_Vertex[i];
            const GVertex1* e = t->m_Vertex[(i + 1) % 3];
            const GTriangle1* n = t->m_Neighbour[i];
            // A single side without a neighbour makes the whole shell open, which changes the
            // shell and the representation entities at the end.
            if (!n) {
                closed = false;
            } else if (numbers[n->m_Index].seen) {
                // Neighbours with the same orientation run along a shared side in opposite
                // directions, so the neighbour's copy starts at this side's end vertex. With
                // corners (0,1,2) and (2,1,3), side 0 of the second runs 2 to 1; vertex 1 is
                // corner 1 of the first, whose side 1 runs 1 to 2.
                const long j = CornerOf(n, e);
                // Skipping leaves own.edge[i] at zero, which tells the face pass to use the
                // neighbour's edge. If the neighbour has no edge recorded there, this triangle
                // writes its own.
                if (j >= 0 && numbers[n->m_Index].edge[j] != 0)
                    continue;
            }
            const long edge = lines.m_Counter;
            own.edge[i] = edge;
            // An edge takes five consecutive numbers: the curve, its line, the line's point, its
            // vector and the vector's direction. The offsets below follow that order.
            lines.Format("EDGE_CURVE('',#%ld,#%ld,#%ld,.T.);", vertexPoint[s->m_Index], vertexPoint[e->m_Index],
                         edge + 1);
            lines.Format("LINE('',#%ld,#%ld);", edge + 2, edge + 3);
            lines.Entity("CARTESIAN_POINT(''," + Triple(s->x, s->y, s->z) + ");");
            lines.Format("VECTOR('',#%ld,1.0);", edge + 4);
            const GVector3 d = UnitOr(GVector3(e->x - s->x, e->y - s->y, e->z - s->z), GVector3(1.0, 0.0, 0.0));
            lines.Entity("DIRECTION(''," + Triple(d.x, d.y, d.z) + ");");
        }
    }

    // Faces need a second pass, because a side may refer to an edge written by either triangle; by
    // now every edge number is known.
    for (TableIteratorOf<GTriangle1> it = m_Triangles.First(); it != m_Triangles.End(); ++it) {
        GTriangle1* t = *it;
        advance();
        TriangleNumbers& own = numbers[t->m_Index];
        const long a = lines.m_Counter;
        own.face = a;
        // A face takes eleven consecutive numbers, a to a + 10: face, bound, loop, three oriented
        // edges, plane, placement, origin, normal and reference direction. The order of the calls
        // below must match these offsets.
        lines.Format("ADVANCED_FACE('',(#%ld),#%ld,.T.);", a + 1, a + 6);
        lines.Format("FACE_OUTER_BOUND('',#%ld,.T.);", a + 2);
        lines.Format("EDGE_LOOP('',(#%ld,#%ld,#%ld));", a + 3, a + 4, a + 5);
        for (int i = 0; i < 3; ++i) {
            if (own.edge[i] != 0) {
                lines.Format("ORIENTED_EDGE('',*,*,#%ld,.T.);", own.edge[i]);
                continue;
            }
            // A zero edge arises only where the first pass found a neighbour holding the edge, so
            // n is not null and the same corner lookup succeeds again. The edge is used reversed,
            // hence .F.
            const GTriangle1* n = t->m_Neighbour[i];
            const long j = CornerOf(n, t->m_Vertex[(i + 1) % 3]);
            lines.Format("ORIENTED_EDGE('',*,*,#%ld,.F.);", numbers[n->m_Index].edge[j]);
        }
        lines.Format("PLANE('',#%ld);", a + 7);
        lines.Format("AXIS2_PLACEMENT_3D('',#%ld,#%ld,#%ld);", a + 8, a + 9, a + 10);
        const GVertex1& c0 = *t->m_Vertex[0];
        const GVertex1& c1 = *t->m_Vertex[1];
        lines.Entity("CARTESIAN_POINT(''," + Triple(c0.x, c0.y, c0.z) + ");");
        const GVector3 normal = UnitOr(t->GetNormal(0), GVector3(0.0, 0.0, 1.0));
        // The first side lies in the triangle's plane and serves as its x direction. The zero
        // fallback only marks a side without length, which the next test replaces.
        GVector3 reference = UnitOr(GVector3(c1.x - c0.x, c1.y - c0.y, c1.z - c0.z), GVector3(0.0, 0.0, 0.0));
        // Picks an axis well away from the normal: a normal of (0,0,1) gives the x axis, a normal
        // of (1,0,0) the y axis.
        if (reference.x == 0.0 && reference.y == 0.0 && reference.z == 0.0)
            reference = std::fabs(normal.x) < 0.9 ? GVector3(1.0, 0.0, 0.0) : GVector3(0.0, 1.0, 0.0);
        lines.Entity("DIRECTION(''," + Triple(normal.x, normal.y, normal.z) + ");");
        lines.Entity("DIRECTION(''," + Triple(reference.x, reference.y, reference.z) + ");");
    }

    // The shell is written piece by piece, since its face list grows with the mesh and would not
    // fit Format's buffer. Its number is therefore printed here and the counter moved on by hand
    // afterwards.
    const long s = lines.m_Counter;
    char head[64];
    const int headLength =
        std::snprintf(head, sizeof head, closed ? "#%ld = CLOSED_SHELL('',(" : "#%ld = OPEN_SHELL('',(", s);
    out.Text(head);
    long column = headLength;
    unsigned long written = 0;
    for (TableIteratorOf<GTriangle1> it = m_Triangles.First(); it != m_Triangles.End(); ++it) {
        advance();
        char face[32];
        const int length = std::snprintf(face, sizeof face, "#%ld", numbers[(*it)->m_Index].face);
        // The extra 1 keeps room for the comma. An entry such as "#1234" starts a new line once
        // column reaches 94.
        if (length + column + 1 > 99) {
            out.Text("\n ");
            column = 2;
        }
        out.Text(face);
        if (++written < triangleCount)
            out.Char(',');
        column += length + 1;
    }
    out.Text("));\n");
    lines.m_Counter = s + 1;
    // Both branches write exactly one entity, here and in the representation below, so the offsets
    // s + 1 to s + 7 hold for open and closed shells alike.
    if (closed)
        lines.Format("MANIFOLD_SOLID_BREP('',#%ld);", s);
    else
        lines.Format("SHELL_BASED_SURFACE_MODEL('',(#%ld));", s);
    // Ties the product shape at #10 to the representation that comes next, at s + 3.
    lines.Format("SHAPE_DEFINITION_REPRESENTATION(#%d,#%ld);", 10, s + 3);
    if (closed)
        lines.Format("ADVANCED_BREP_SHAPE_REPRESENTATION('',(#%ld,#%ld),#%d);", s + 1, s + 4, 3);
    else
        lines.Format("MANIFOLD_SURFACE_SHAPE_REPRESENTATION('',(#%ld,#%ld),#%d);", s + 1, s + 4, 3);
    lines.Format("AXIS2_PLACEMENT_3D('',#%ld,#%ld,#%ld);", s + 5, s + 6, s + 7);
    lines.Entity("CARTESIAN_POINT(''," + Triple(0.0, 0.0, 0.0) + ");");
    lines.Entity("DIRECTION(''," + Triple(0.0, 0.0, 1.0) + ");");
    lines.Entity("DIRECTION(''," + Triple(1.0, 0.0, 0.0) + ");");
    out.Text("ENDSEC;\nEND-ISO-10303-21;\n");
    out.Close();
    return 0;
}
