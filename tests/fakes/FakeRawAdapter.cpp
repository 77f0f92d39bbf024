// A stand-in for the scanner raw-data adapter library, loaded by the tests
// from beside the test programs. Its "raw files" are text: one model per
// line, the kind word followed by x y z triples; a line "none" gives an
// object without a model. A file that cannot be opened reads as a failure
// and leaves the list empty. Built without FAKE_COMPLETE it lacks the
// polygon-list entry point.
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/rawadapter/VtnRawAdapterRecords.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct ParsedModel {
    bool present = true;
    int32_t kind = 0;
    std::vector<double> xyz;
};

class FakeProcess : public CVISensorRawFileProcess {
public:
    std::vector<ParsedModel> models;
};

struct FakeList : CVIObjectList {
    std::vector<ParsedModel> source;
    std::vector<CVIModel> modelStore;
    std::vector<CVIObject> objectStore;
    std::vector<CVIObject*> pointers;
};

}  // namespace

FAKE_EXPORT CVIObjectList* _CCVIObjectList_FCVIObjectList_RCONSTRUCTOR()
{
    auto* list = new FakeList();
    list->objects = nullptr;
    list->count = 0;
    return list;
}

FAKE_EXPORT void _CCVIObjectList_FCVIObjectList_RDESTRUCTOR(CVIObjectList* list)
{
    delete static_cast<FakeList*>(list);
}

FAKE_EXPORT CVISensorRawFileProcess* _CVISensorRawFileProcessCreate(int kind)
{
    if (kind != VtnRawKindVivid9i && kind != VtnRawKindVivid910)
        return nullptr;
    return new FakeProcess();
}

FAKE_EXPORT int _CCVISensorRawFileProcess_FReadSensorRawData_1Vchar_RBOOL(CVISensorRawFileProcess* process,
                                                                         char* path)
{
    auto* p = static_cast<FakeProcess*>(process);
    std::ifstream in(path);
    if (!in)
        return 0;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        ParsedModel m;
        std::string first;
        if (!(words >> first))
            continue;
        if (first == "none") {
            m.present = false;
        } else {
            m.kind = std::stoi(first);
            double v;
            while (words >> v)
                m.xyz.push_back(v);
        }
        p->models.push_back(std::move(m));
    }
    return 1;
}

#ifdef FAKE_COMPLETE
FAKE_EXPORT int _CCVISensorRawFileProcess_FGetPolygonList_1VCVIObjectList_RBOOL(CVISensorRawFileProcess* process,
                                                                               CVIObjectList* list)
{
    auto* p = static_cast<FakeProcess*>(process);
    auto* l = static_cast<FakeList*>(list);
    l->source = p->models;
    l->modelStore.resize(l->source.size());
    l->objectStore.resize(l->source.size());
    l->pointers.clear();
    for (size_t i = 0; i < l->source.size(); ++i) {
        const ParsedModel& m = l->source[i];
        l->modelStore[i] = CVIModel{m.kind, m.xyz.data(), static_cast<int32_t>(m.xyz.size() / 3)};
        l->objectStore[i].model = m.present ? &l->modelStore[i] : nullptr;
        l->pointers.push_back(&l->objectStore[i]);
    }
    l->objects = l->pointers.data();
    l->count = static_cast<int32_t>(l->pointers.size());
    return 1;
}
#endif
