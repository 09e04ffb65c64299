#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/layout.h"
#include "base/ticks.h"
#include "model/model.h"
#include "script/state_view.h"

// The fields of an operator script's state, object by object, as tables of
// rows: a field's name, whether Lua makes it only when the script reads it,
// and how its value is read from the scene. The Lua state, the trace and
// any other writer of a state walk these rows, so they name the same fields
// in the same order with the same values: a new field is one row here.
namespace script {

// Where a state's fields go, one by one, in the table's order.
class FieldSink {
  public:
    virtual ~FieldSink() = default;
    virtual void key(const char* name) = 0;  // before each value inside an object
    virtual void integer(std::int64_t value) = 0;
    virtual void number(double value) = 0;
    virtual void boolean(bool value) = 0;
    virtual void text(const char* value) = 0;
    virtual void null() = 0;
    virtual void openObject() = 0;
    virtual void closeObject() = 0;
    virtual void openList() = 0;
    virtual void closeList() = 0;
};

// What a state is made of beyond the scene: the passengers as the last call
// saw them (for the events), the run's seed and number. The stop list is the
// scene's, as it is before the call's presses.
struct StateOf {
    const Scene* scene = nullptr;
    const Seen* before = nullptr;
    std::uint32_t seed = 0;
    int run = 1;
};

// The whole state, every field, eager and late, as one object, in the
// trace's order.
void writeState(const StateOf& of, FieldSink& sink);

// A field's value as its row reads it. Null is Lua's nil: the key is left
// out of a table made afresh.
struct FieldValue {
    enum class Kind : std::uint8_t { integer, number, boolean, text, null };
    Kind kind = Kind::null;
    union {
        std::int64_t integer = 0;
        double number;
        bool boolean;
        const char* text;  // lives as long as the program
    };
};
inline FieldValue integerValue(std::int64_t value) {
    FieldValue v;
    v.kind = FieldValue::Kind::integer;
    v.integer = value;
    return v;
}
inline FieldValue numberValue(double value) {
    FieldValue v;
    v.kind = FieldValue::Kind::number;
    v.number = value;
    return v;
}
inline FieldValue booleanValue(bool value) {
    FieldValue v;
    v.kind = FieldValue::Kind::boolean;
    v.boolean = value;
    return v;
}
inline FieldValue textValue(const char* value) {
    FieldValue v;
    v.kind = FieldValue::Kind::text;
    v.text = value;
    return v;
}
inline FieldValue nullValue() {
    return {};
}

// The words car.direction takes, which Lua keeps made.
inline constexpr const char* directionWords[] = {"up", "down", "none"};

// What the car's rows read: the scene, its motion and load read once, and
// the car's view worked out only for the first row that needs it.
class CarOf {
  public:
    explicit CarOf(const Scene& scene)
        : scene(scene), motion(scene.motion()), load(scene.carLoad()) {}
    const Scene& scene;
    const Model::Direction motion;
    const int load;
    const CarView& view() const {
        if (!made) {
            made = scene.car();
        }
        return *made;
    }

  private:
    mutable std::optional<CarView> made;
};

// What a waiting passenger's rows read: it, the scene's time, and its view
// worked out only for the first row that needs it.
class WaitingOf {
  public:
    WaitingOf(const Scene& scene, const human& passenger) : scene(scene), passenger(passenger) {}
    const Scene& scene;
    const human& passenger;
    const WaitingView& view() const {
        if (!made) {
            made = waitingView(passenger);
        }
        return *made;
    }

  private:
    mutable std::optional<WaitingView> made;
};

// One field of an object read from `Of`.
template <class Of>
struct Row {
    const char* name;
    bool late;  // Lua makes it only when the script reads it
    FieldValue (*read)(const Of&);
};
using CarRow = Row<CarOf>;
using WaitingRow = Row<WaitingOf>;
using RiderRow = Row<RiderView>;
using ContextRow = Row<ContextView>;
using ConstantRow = Row<Constants>;
using EventRow = Row<Event>;

// One field of the state: a value, a list of integers, or an object or a
// list of objects of the rows above.
struct StateRow {
    enum class Shape : std::uint8_t {
        value,
        integers,
        car,        // an object of carRows
        waiting,    // a list of objects of waitingRows, one per waiting passenger
        riding,     // of riderRows, one per rider
        events,     // of eventRows, one per event since the call before
        context,    // an object of contextRows
        constants,  // of constantRows
    };
    const char* name;
    bool late;
    Shape shape;
    FieldValue (*read)(const StateOf&);               // a value's
    std::size_t (*count)(const Scene&);               // a list of integers': how many,
    std::int64_t (*item)(const Scene&, std::size_t);  // and each
};

// A table's rows, in order.
template <class R>
class Rows {
  public:
    template <std::size_t N>
    constexpr explicit Rows(const R (&rows)[N]) : first(rows), count(N) {}
    constexpr const R* begin() const { return first; }
    constexpr const R* end() const { return first + count; }
    constexpr std::size_t size() const { return count; }
    constexpr const R& operator[](std::size_t i) const { return first[i]; }

  private:
    const R* first;
    std::size_t count;
};

namespace field_rows {

constexpr StateRow valueField(const char* name, FieldValue (*read)(const StateOf&)) {
    return {name, false, StateRow::Shape::value, read, nullptr, nullptr};
}

constexpr StateRow integersField(const char* name, std::size_t (*count)(const Scene&),
                                 std::int64_t (*item)(const Scene&, std::size_t)) {
    return {name, false, StateRow::Shape::integers, nullptr, count, item};
}

constexpr StateRow objectField(const char* name, bool late, StateRow::Shape shape) {
    return {name, late, shape, nullptr, nullptr, nullptr};
}

inline bool carGoesUp(const CarOf& c) {
    return c.motion == Model::Direction::up;
}

inline bool carGoesDown(const CarOf& c) {
    return c.motion == Model::Direction::down;
}

}  // namespace field_rows

// The tables, here where every user sees their code: Lua's eager fields,
// set on every call, are read with it inlined.

// In the trace's order; Lua sets the eager ones in this order, and the late
// ones as the script reads them.
inline constexpr StateRow stateFieldRows[] = {
    field_rows::valueField("tick", [](const StateOf& s) { return integerValue(s.scene->ticks()); }),
    field_rows::valueField(
        "seconds", [](const StateOf& s) { return numberValue(secondsOf(s.scene->ticks())); }),
    field_rows::valueField("refused",
                           [](const StateOf& s) { return integerValue(s.scene->refused()); }),
    field_rows::objectField("car", false, StateRow::Shape::car),
    field_rows::integersField(
        "calls", [](const Scene& s) { return s.stopList().size(); },
        [](const Scene& s, std::size_t i) { return std::int64_t{s.stopList()[i]}; }),
    field_rows::integersField(
        "riders", [](const Scene& s) { return s.riding().size(); },
        [](const Scene& s, std::size_t i) { return std::int64_t{s.riding()[i].destination}; }),
    field_rows::objectField("waiting", false, StateRow::Shape::waiting),
    field_rows::objectField("riding", true, StateRow::Shape::riding),
    field_rows::objectField("events", true, StateRow::Shape::events),
    field_rows::objectField("context", true, StateRow::Shape::context),
    field_rows::objectField("constants", true, StateRow::Shape::constants),
};

// moving, direction and standing all from the motion: a trace's line read
// back whose standing or moving does not agree with its direction is refused.
inline constexpr CarRow carFieldRows[] = {
    {"position", false, [](const CarOf& c) { return numberValue(c.scene.carFloor()); }},
    {"floor", false, [](const CarOf& c) { return integerValue(c.scene.lastServed()); }},
    {"serving", false,
     [](const CarOf& c) {
         const int served = c.scene.floorServed();
         return served >= 0 ? integerValue(served) : nullValue();
     }},
    {"moving", false,
     [](const CarOf& c) {
         return booleanValue(field_rows::carGoesUp(c) || field_rows::carGoesDown(c));
     }},
    {"direction", false,
     [](const CarOf& c) {
         return textValue(field_rows::carGoesUp(c)     ? directionWords[0]
                          : field_rows::carGoesDown(c) ? directionWords[1]
                                                       : directionWords[2]);
     }},
    {"load", false, [](const CarOf& c) { return integerValue(c.load); }},
    {"free", false,
     [](const CarOf& c) {
         return integerValue(c.load > layout::maxBoardingLoad
                                 ? 0
                                 : (layout::maxBoardingLoad - c.load) / layout::humanMass + 1);
     }},
    {"full", false, [](const CarOf& c) { return booleanValue(c.load >= layout::fullLoad); }},
    {"heading", true,
     [](const CarOf& c) {
         const std::optional<int> heading = c.view().heading;
         return heading ? integerValue(*heading) : nullValue();
     }},
    {"standing", true,
     [](const CarOf& c) { return booleanValue(c.motion == Model::Direction::standing); }},
    {"idle", true, [](const CarOf& c) { return numberValue(c.view().idleSeconds); }},
    {"returning", true, [](const CarOf& c) { return booleanValue(c.view().returning); }},
    {"alighting", true, [](const CarOf& c) { return integerValue(c.view().alighting); }},
};

inline constexpr WaitingRow waitingFieldRows[] = {
    {"floor", false, [](const WaitingOf& w) { return integerValue(w.passenger.floor); }},
    {"destination", false,
     [](const WaitingOf& w) { return integerValue(w.passenger.destination); }},
    {"since", false,
     [](const WaitingOf& w) { return numberValue(secondsOf(w.passenger.journey.createdAt)); }},
    {"waited", false,
     [](const WaitingOf& w) {
         return numberValue(secondsOf(w.scene.ticks() - w.passenger.journey.createdAt));
     }},
    {"number", true, [](const WaitingOf& w) { return integerValue(w.view().number); }},
    {"arrived", true, [](const WaitingOf& w) { return booleanValue(w.view().arrived); }},
    {"walk", true, [](const WaitingOf& w) { return numberValue(w.view().walkSeconds); }},
};

// The objects below are made whole, when their field of the state is.
inline constexpr RiderRow riderFieldRows[] = {
    {"number", false, [](const RiderView& r) { return integerValue(r.number); }},
    {"floor", false, [](const RiderView& r) { return integerValue(r.floor); }},
    {"destination", false, [](const RiderView& r) { return integerValue(r.destination); }},
    {"since", false, [](const RiderView& r) { return numberValue(r.since); }},
    {"boarded", false, [](const RiderView& r) { return numberValue(r.boarded); }},
};

inline constexpr ContextRow contextFieldRows[] = {
    {"pattern", false, [](const ContextView& c) { return textValue(c.pattern); }},
    {"rate", false, [](const ContextView& c) { return numberValue(c.rate); }},
    {"period", false,
     [](const ContextView& c) {
         return c.period > 0 ? integerValue(static_cast<std::int64_t>(c.period)) : nullValue();
     }},
    {"seed", false, [](const ContextView& c) { return integerValue(c.seed); }},
    {"run", false, [](const ContextView& c) { return integerValue(c.run); }},
    {"time", false, [](const ContextView& c) { return numberValue(c.timeOfDay); }},
};

inline constexpr ConstantRow constantFieldRows[] = {
    {"ticks", false, [](const Constants&) { return integerValue(Constants::ticksPerSecond); }},
    {"floor", false, [](const Constants&) { return numberValue(Constants::floorSeconds); }},
    {"walk", false, [](const Constants&) { return numberValue(Constants::walkSeconds); }},
    {"pace", false, [](const Constants&) { return numberValue(Constants::paceSeconds); }},
    {"capacity", false, [](const Constants&) { return integerValue(Constants::capacity); }},
    {"limit", false, [](const Constants&) { return integerValue(Constants::waitingLimit); }},
    {"idle", false, [](const Constants&) { return numberValue(Constants::idleSeconds); }},
};

inline constexpr EventRow eventFieldRows[] = {
    {"kind", false, [](const Event& e) { return textValue(kindName(e.kind)); }},
    {"number", false, [](const Event& e) { return integerValue(e.number); }},
};

constexpr Rows<StateRow> stateRows() {
    return Rows<StateRow>(stateFieldRows);
}
constexpr Rows<CarRow> carRows() {
    return Rows<CarRow>(carFieldRows);
}
constexpr Rows<WaitingRow> waitingRows() {
    return Rows<WaitingRow>(waitingFieldRows);
}
constexpr Rows<RiderRow> riderRows() {
    return Rows<RiderRow>(riderFieldRows);
}
constexpr Rows<ContextRow> contextRows() {
    return Rows<ContextRow>(contextFieldRows);
}
constexpr Rows<ConstantRow> constantRows() {
    return Rows<ConstantRow>(constantFieldRows);
}
constexpr Rows<EventRow> eventRows() {
    return Rows<EventRow>(eventFieldRows);
}

}  // namespace script
