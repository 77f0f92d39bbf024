// ".pts" text files of one or more scans: a line with the point count opens
// each scan, then one line per point of 3, 4 (intensity), 6 (colour) or 7
// (intensity and colour) numbers.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string_view>

#include "core/cloud/CloudFileUse.h"
#include "core/cloud/CloudPointFile.h"
#include "core/cloud/CloudPtsScan.h"
#include "core/cloud/CloudReadProgress.h"
#include "core/cloud/CloudTextScan.h"
#include "core/cloud/GCloud.h"
#include "core/runtime/TextLineReader.h"
#include "core/runtime/TextLineWriter.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/TableCluster.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/ThermProgress.h"

namespace {

// The intensity column written for a value: rounded half away from zero; a
// point without value (or one no integer holds) writes 0.
long RoundedValue(float v)
{
    if (!(std::fabs(v) < 2e9f))
        return 0;
    return std::lround(v);
}

// An integer colour component as the text gives it, truncated; what no
// integer holds gives 0.
int ColourInt(double v)
{
    return std::fabs(v) < 2147483647.0 ? static_cast<int>(v) : 0;
}

}  // namespace

bool GCloud::FinishPtsScan(CloudPtsScan& s, unsigned long maxPoints)
{
    const unsigned long count = m_Points->GetCount();
    switch (s.Kind()) {
    case 2:
    case 3:
        SetType(0, 0.0f, 0.0f, nullptr);
        break;
    case 4: {
        if (m_Type == 0)
            SetType(1, 0.0f, 0.0f, nullptr);
        m_Type = 1;
        const unsigned long n = std::min(count, s.intensities.GetCount());
        for (unsigned long j = 0; j < n; ++j) {
            auto* p = static_cast<GPointSimpleCol*>(m_Points->GetElm(count - n + j));
            p->color.SetValue(*static_cast<float*>(s.intensities.GetElm(s.intensities.GetCount() - n + j)));
        }
        m_RangeMin = s.low;
        m_RangeMax = s.high;
        break;
    }
    case 6: {
        if (m_Type != 2)
            SetType(2, 0.0f, 0.0f, nullptr);
        ColorValue grey;
        grey.SetRGB(0x808080ul);
        for (unsigned long i = 0; i < count; ++i) {
            auto* p = static_cast<GPointSimpleCol*>(m_Points->GetElm(i));
            if (p->color.GetType() == 0)
                p->color = grey;
        }
        break;
    }
    case 7:
        // Value words left by intensity-only lines cannot take a value
        // component: the scan becomes a colour cloud first.
        if (m_Type != 2 && m_Type != 3)
            SetType(2, 0.0f, 0.0f, nullptr);
        MergeIntensityComponents(*this, s.intensities, s.low, s.high);
        break;
    default:
        break;
    }
    s.intensities.Clear();
    if (maxPoints != 0 && GetNumber() > maxPoints)
        return ReduceRead(maxPoints);
    return true;
}

long GCloud::LoadCloudPts(VtnString path, long, TableSimpleOf<GCloud>*& clouds, Thermometer* progress,
                          unsigned long maxPoints)
{
    clouds = nullptr;
    const std::unique_ptr<TextLineReader> text = CloudPointFile::OpenText(path);
    if (!text)
        return 1;
    auto* table = new TableSimpleOf<GCloud>();
    auto dropAll = [&]() {
        table->DeleteAll();
        delete table;
    };
    try {
        CloudReadProgress steps(progress, "Reading ascii point file: ", path, text->Size());
        GCloud* cloud = new GCloud(0);
        table->RecordNewElm_I(cloud);
        CloudPtsScan scan;
        bool thin = maxPoints != 0;
        bool counted = false;
        unsigned long lines = 0, bad = 0;
        long nearIndex = -1;
        std::string_view line;
        while (text->Next(line)) {
            steps.At(text->Position());
            ++lines;
            double v[9];
            const long n = CloudTextScan::Numbers(line, v, 9);
            ColorValue word;
            switch (n) {
            case 0:
                continue;
            case 1:
                // A count line opens a scan: the points before the first one
                // form a scan of their own, and a scan of no point keeps its
                // place, so that scans keep their numbers.
                if (counted || cloud->GetNumber() > 0) {
                    cloud->FinishPtsScan(scan, maxPoints);
                    cloud = new GCloud(0);
                    table->RecordNewElm_I(cloud);
                }
                counted = true;
                continue;
            case 2:
            case 3:
                cloud->AddPointDensity(GPointDouble(v[0], v[1], n == 3 ? v[2] : 0.0), nearIndex, 0);
                scan.Append(NoValue);
                break;
            case 4: {
                const float d = static_cast<float>(v[3]);
                scan.Append(d);
                scan.Widen(d);
                word.SetValue(d);
                cloud->AddPointDensity(GPointDoubleCol(v[0], v[1], v[2], word), nearIndex, 0);
                break;
            }
            case 6:
            case 7: {
                const double* rgb = v + n - 3;
                if (n == 7) {
                    const float d = static_cast<float>(v[3]);
                    scan.Append(d);
                    scan.Widen(d);
                } else {
                    scan.Append(NoValue);
                }
                if (scan.fraction && (rgb[0] > 1.0 || rgb[1] > 1.0 || rgb[2] > 1.0))
                    scan.fraction = false;
                word.SetValueComp(static_cast<unsigned char>(127));
                if (scan.fraction)
                    word.SetRGB(static_cast<float>(rgb[0]), static_cast<float>(rgb[1]), static_cast<float>(rgb[2]));
                else
                    word.SetRGB(ColourInt(rgb[0]), ColourInt(rgb[1]), ColourInt(rgb[2]));
                cloud->AddPointDensity(GPointDoubleCol(v[0], v[1], v[2], word), nearIndex, 0);
                break;
            }
            default:
                // More than one line in ten that no point can come from: not
                // a point file.
                if (++bad > 10 && lines / bad < 10) {
                    dropAll();
                    return 3;
                }
                continue;
            }
            ++scan.counts[n];
            if (thin && cloud->GetNumber() > 2 * maxPoints)
                thin = cloud->FinishPtsScan(scan, maxPoints);
        }
        cloud->FinishPtsScan(scan, maxPoints);
    } catch (...) {
        dropAll();
        return 2;
    }
    clouds = table;
    return 0;
}

long GCloud::SavePts(VtnString path, short append, Thermometer* progress)
{
    const std::unique_ptr<TextLineWriter> out = CloudPointFile::CreateText(path, append != 0);
    if (!out)
        return 1;
    try {
        const CloudFileUse use(*this);
        const unsigned long n = GetNumber();
        ThermProgress steps(progress, VtnString("Exporting Leica point cloud file..."),
                            static_cast<unsigned int>(n));
        out->Format("%lu\n", n);
        for (unsigned long i = 0; i < n; ++i) {
            steps.Progress(1.0, 2);
            const GPointDoubleCol p = GetPoint(i);
            long r = 0, g = 0, b = 0;
            switch (m_Type) {
            case 0:
                out->Format("%f %f %f 0\n", p.x, p.y, p.z);
                break;
            case 1:
                out->Format("%f %f %f %ld\n", p.x, p.y, p.z, RoundedValue(p.color.GetValue(m_RangeMin, m_RangeMax)));
                break;
            case 2:
                p.color.GetRGB(r, g, b);
                out->Format("%f %f %f 0 %ld %ld %ld\n", p.x, p.y, p.z, r, g, b);
                break;
            case 3:
                p.color.GetRGB(r, g, b);
                out->Format("%f %f %f %ld %ld %ld %ld\n", p.x, p.y, p.z,
                            RoundedValue(p.color.GetValue(m_RangeMin, m_RangeMax)), r, g, b);
                break;
            default:
                break;
            }
        }
        out->Close();
    } catch (...) {
        // The writer leaves no partial output behind.
        return 4;
    }
    return 0;
}
