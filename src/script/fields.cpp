/*
 * Walks the field tables over a scene and hands a sink each field as a key followed by its value.
 * The outer object takes the state's rows in table order, and a row's shape decides whether one
 * value, a list of integers, or objects with rows of their own come next. Nothing is kept here
 * between calls, so nesting is for the sink to track.
 */
#include "script/fields.h"

#include <vector>

namespace script {

namespace {

using Shape = StateRow::Shape;

// The kind says which member of the union was set, and only that one may be read.
void sendValue(const FieldValue& v, FieldSink& sink) {
    switch (v.kind) {
        case FieldValue::Kind::integer:
            sink.integer(v.integer);
            break;
        case FieldValue::Kind::number:
            sink.number(v.number);
            break;
        case FieldValue::Kind::boolean:
            sink.boolean(v.boolean);
            break;
        case FieldValue::Kind::text:
            sink.text(v.text);
            break;
        case FieldValue::Kind::null:
            sink.null();
            break;
    }
}

// A null field still sends its key, then null(), so a sink that leaves such fields out must hold
// the key back until the value comes.
template <class Of>
void sendObject(Rows<Row<Of>> rows, const Of& of, FieldSink& sink) {
    sink.openObject();
    for (const Row<Of>& row : rows) {
        sink.key(row.name);
        sendValue(row.read(of), sink);
    }
    sink.closeObject();
}

template <class Of>
void sendObjects(Rows<Row<Of>> rows, const std::vector<Of>& all, FieldSink& sink) {
    sink.openList();
    for (const Of& each : all) {
        sendObject(rows, each, sink);
    }
    sink.closeList();
}

// Needs a scene for every shape, and `before` only for the events.
void sendField(const StateRow& row, const StateOf& of, FieldSink& sink) {
    const Scene& scene = *of.scene;
    switch (row.shape) {
        case Shape::value:
            sendValue(row.read(of), sink);
            break;
        case Shape::integers:
            sink.openList();
            // Riders bound for 3 and 1 give openList, 3, 1, closeList; with none the list is
            // empty, not null.
            for (std::size_t i = 0, n = row.count(scene); i < n; ++i) {
                sink.integer(row.item(scene, i));
            }
            sink.closeList();
            break;
        case Shape::car:
            sendObject(carRows(), CarOf(scene), sink);
            break;
        case Shape::waiting:
            sink.openList();
            for (const human& h : scene.waiting()) {
                // One WaitingOf serves all of a passenger's rows, so its view is worked out at
                // most once.
                sendObject(waitingRows(), WaitingOf(scene, h), sink);
            }
            sink.closeList();
            break;
        case Shape::riding:
            sendObjects(riderRows(), ridingView(scene.riding()), sink);
            break;
        case Shape::events:
            sendObjects(eventRows(), scene.events(*of.before), sink);
            break;
        case Shape::context:
            sendObject(contextRows(), scene.context(of.seed, of.run), sink);
            break;
        case Shape::constants:
            sendObject(constantRows(), Constants{}, sink);
            break;
    }
}

}  // namespace

void writeState(const StateOf& of, FieldSink& sink) {
    sink.openObject();
    // `late` is not looked at, so late fields are read and sent like the others.
    for (const StateRow& row : stateRows()) {
        sink.key(row.name);
        sendField(row, of, sink);
    }
    sink.closeObject();
}

}  // namespace script
