/*
 * Turns record fields into column values and back, driven by four constexpr tables that the
 * accessors hand out as spans. Each table line goes through field(), which fixes a member pointer,
 * a form and a keeping rule at compile time and stores two plain function pointers. Writing goes
 * through write_member to the to_column overload for the member's type. Reading, as read_fields
 * does it, passes checked_value first and then read_member, so the from_column overloads can count
 * on a value of the column's type, with NULL only where the column allows it.
 */
#include "box/row_codec.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <concepts>
#include <utility>
#include <vector>

#include "box/stored_text.hpp"

namespace box {
namespace {

enum class Nulls { never, allowed };
// host_bytes passes the text through stored_text on the way out and original_bytes on the way in;
// both directions must use the same form or the bytes do not come back.
enum class Form { as_is, host_bytes };
// Whether a field is kept for every record or only for a failed one (the
// error's number and words), NULL for the others.
enum class Kept { always, for_errors };

// A value as an error shows it.
std::string shown(const ColumnValue& value)
{
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
        return std::to_string(*number);
    }
    if (const auto* text = std::get_if<std::string>(&value)) {
        constexpr std::size_t longest = 40;
        // Made printable before the cut, so the limit counts bytes of the printable form, not of
        // the raw value.
        const std::string printable = printable_text(*text);
        return "'" + (printable.size() > longest ? printable.substr(0, longest) + "..." : printable) + "'";
    }
    return "NULL";
}

ColumnValue to_column(const std::string& text, Form form)
{
    return form == Form::host_bytes ? stored_text(text) : text;
}

ColumnValue to_column(Outcome outcome, Form /*form*/)
{
    return std::string(outcome_name(outcome));
}

// NULL for a record that holds no tree.
ColumnValue to_column(TreeScope scope, Form /*form*/)
{
    // The NULL written here is what from_column reads back as TreeScope::none.
    return scope == TreeScope::none ? ColumnValue{} : ColumnValue{std::string(tree_scope_name(scope))};
}

// bool is itself std::integral; as a non-template this overload wins over the Number template, and
// the same holds for the from_column that takes a bool.
ColumnValue to_column(bool flag, Form /*form*/)
{
    return std::int64_t{flag ? 1 : 0};
}

template <std::integral Number>
ColumnValue to_column(Number number, Form /*form*/)
{
    return static_cast<std::int64_t>(number);
}

// An empty optional becomes NULL; a held value goes to the overload for its own type, with the
// form passed along.
template <typename Value>
ColumnValue to_column(const std::optional<Value>& value, Form form)
{
    return value ? to_column(*value, form) : ColumnValue{};
}

// The value of a column of the right type (checked_value) into a field;
// NULL, where the schema allows it, as the field's empty value.
std::optional<std::string> from_column(const ColumnValue& value, std::string& text, Form form)
{
    const auto* held = std::get_if<std::string>(&value);
    text = held == nullptr ? std::string() : form == Form::host_bytes ? original_bytes(*held) : *held;
    return std::nullopt;
}

std::optional<std::string> from_column(const ColumnValue& value, Outcome& outcome, Form /*form*/)
{
    const auto* held = std::get_if<std::string>(&value);
    // NULL takes the same path as an unknown name: both are refused, and the record's outcome is
    // left as it was.
    const auto named = held != nullptr ? outcome_named(*held) : std::nullopt;
    if (!named) {
        return "holds " + shown(value) + ", no outcome";
    }
    outcome = *named;
    return std::nullopt;
}

std::optional<std::string> from_column(const ColumnValue& value, TreeScope& scope, Form /*form*/)
{
    const auto* held = std::get_if<std::string>(&value);
    // NULL means no tree. Text that names TreeScope::none is refused, since to_column writes that
    // scope as NULL and never as a word.
    const auto named = held != nullptr ? tree_scope_named(*held) : std::optional<TreeScope>(TreeScope::none);
    if (!named || (held != nullptr && *named == TreeScope::none)) {
        return "holds " + shown(value) + ", no tree scope";
    }
    scope = *named;
    return std::nullopt;
}

std::optional<std::string> from_column(const ColumnValue& value, bool& flag, Form /*form*/)
{
    const auto* held = std::get_if<std::int64_t>(&value);
    // Stricter than the integer overload: 2 is refused rather than taken as true, and NULL is
    // refused rather than read as false.
    if (held == nullptr || (*held != 0 && *held != 1)) {
        return "holds " + shown(value) + ", not 0 or 1";
    }
    flag = *held == 1;
    return std::nullopt;
}

template <std::integral Number>
std::optional<std::string> from_column(const ColumnValue& value, Number& number, Form /*form*/)
{
    const auto* held = std::get_if<std::int64_t>(&value);
    // Checked before the cast, which would otherwise wrap silently: 300 for an 8-bit unsigned
    // field is refused instead of becoming 44. NULL reads as 0.
    if (held != nullptr && !std::in_range<Number>(*held)) {
        return "holds " + shown(value) + ", out of range";
    }
    number = held != nullptr ? static_cast<Number>(*held) : Number{};
    return std::nullopt;
}

template <typename Value>
std::optional<std::string> from_column(const ColumnValue& value, std::optional<Value>& field, Form form)
{
    if (std::holds_alternative<std::monostate>(value)) {
        field.reset();
        return std::nullopt;
    }
    // Read into a temporary, so that a refused value leaves the field untouched.
    Value read{};
    auto problem = from_column(value, read, form);
    if (!problem) {
        field = std::move(read);
    }
    return problem;
}

// Declared only for decltype, which deduces the record type from a member pointer; it is never
// called and needs no body.
template <typename Record, typename Member>
Record record_of(Member Record::*);

// With Kept::for_errors the column is NULL unless the outcome is error, whatever the member holds.
// The test is compiled only for such fields, so other record types need no outcome member.
template <auto member, Form form, Kept kept>
ColumnValue write_member(const decltype(record_of(member))& record)
{
    if constexpr (kept == Kept::for_errors) {
        if (record.outcome != Outcome::error) {
            return {};
        }
    }
    return to_column(record.*member, form);
}

template <auto member, Form form>
std::optional<std::string> read_member(decltype(record_of(member))& record, const ColumnValue& value)
{
    return from_column(value, record.*member, form);
}

// The member's type is hidden inside the two functions, whose signatures name only the record and
// ColumnValue; that lets fields of different types sit in one array.
template <auto member, Form form = Form::as_is, Kept kept = Kept::always>
constexpr Field<decltype(record_of(member))> field(std::string_view name, ColumnType type, Nulls nulls)
{
    return {{name, type, nulls == Nulls::allowed, form == Form::host_bytes},
            &write_member<member, form, kept>,
            &read_member<member, form>};
}

using enum ColumnType;
using D = DiskRecord;
using E = DiskEntry;

// The columns of the table disks after its number.
constexpr std::array disk_table{
    field<&D::record_key>("record_key", text, Nulls::never),
    field<&D::program>("program", text, Nulls::never),
    field<&D::recorded_at>("recorded_at", text, Nulls::never),
    field<&D::disk_name>("disk_name", text, Nulls::never),
    field<&D::outcome>("outcome", text, Nulls::never),
    field<&D::error_number, Form::as_is, Kept::for_errors>("error_number", integer, Nulls::allowed),
    field<&D::error_detail, Form::host_bytes, Kept::for_errors>("error_detail", text, Nulls::allowed),
    field<&D::source_kind>("source_kind", text, Nulls::allowed),
    field<&D::source_path, Form::host_bytes>("source_path", text, Nulls::allowed),
    field<&D::source_size>("source_size", integer, Nulls::allowed),
    field<&D::source_sha256>("source_sha256", text, Nulls::allowed),
    field<&D::volume_label>("volume_label", text, Nulls::allowed),
    field<&D::volume_serial>("volume_serial", integer, Nulls::allowed),
    field<&D::bytes_free>("bytes_free", integer, Nulls::never),
    field<&D::entry_count>("entry_count", integer, Nulls::never),
    field<&D::station, Form::host_bytes>("station", text, Nulls::never),
    field<&D::tree_scope>("tree_scope", text, Nulls::allowed),
    field<&D::tree_notes, Form::host_bytes>("tree_notes", text, Nulls::allowed),
    field<&D::description>("description", text, Nulls::allowed),
    field<&D::box, Form::host_bytes>("box", text, Nulls::allowed),
    field<&D::slot>("slot", integer, Nulls::allowed),
    field<&D::note, Form::host_bytes>("note", text, Nulls::allowed),
    field<&D::printed_name>("printed_name", text, Nulls::allowed),
};

// The disks' columns that a new reading of the tree replaces.
constexpr std::array<std::string_view, 3> tree_column_names{"tree_scope", "tree_notes", "description"};

// The columns of the table entries after its disk and position.
constexpr std::array entry_table{
    field<&E::name>("name", text, Nulls::never),    field<&E::ext>("ext", text, Nulls::never),
    field<&E::size>("size", integer, Nulls::never), field<&E::date>("date", integer, Nulls::never),
    field<&E::time>("time", integer, Nulls::never), field<&E::attributes>("attributes", integer, Nulls::never),
};

using T = TreeFile;
using M = ArchiveMember;

// The columns of the table tree_entries after its disk and position.
constexpr std::array tree_table{
    field<&T::path>("path", text, Nulls::never),
    field<&T::size>("size", integer, Nulls::never),
    field<&T::date>("date", integer, Nulls::never),
    field<&T::time>("time", integer, Nulls::never),
    field<&T::attributes>("attributes", integer, Nulls::never),
    field<&T::sha256>("sha256", text, Nulls::allowed),
};

// The columns of the table archive_members after its disk and position.
constexpr std::array member_table{
    field<&M::archive_path>("archive_path", text, Nulls::never),
    field<&M::path, Form::host_bytes>("path", text, Nulls::never),
    field<&M::size>("size", integer, Nulls::never),
    field<&M::date>("date", integer, Nulls::never),
    field<&M::time>("time", integer, Nulls::never),
    field<&M::folder>("folder", integer, Nulls::never),
    field<&M::inner_archive>("inner_archive", integer, Nulls::never),
};

}  // namespace

std::span<const Field<DiskRecord>> disk_tree_fields()
{
    // Built once and kept for the life of the program, because the returned span points into it.
    // Walking disk_table, not the list of names, keeps the table's order.
    static const auto fields = [] {
        std::vector<Field<DiskRecord>> chosen;
        for (const auto& field : disk_table) {
            if (std::find(tree_column_names.begin(), tree_column_names.end(), field.column.name) !=
                tree_column_names.end()) {
                chosen.push_back(field);
            }
        }
        return chosen;
    }();
    return fields;
}

std::span<const Field<TreeFile>> tree_fields()
{
    return tree_table;
}

std::span<const Field<ArchiveMember>> member_fields()
{
    return member_table;
}

std::span<const Field<DiskRecord>> disk_fields()
{
    return disk_table;
}

std::span<const Field<DiskEntry>> entry_fields()
{
    return entry_table;
}

// Tests NULL first, then the column's type, so a NULL is judged by nullable alone.
std::variant<ColumnValue, std::string> checked_value(const Column& column, ColumnValue value)
{
    // Returns a std::string, which selects the result's error alternative; the valid values are
    // returned as ColumnValue.
    const auto problem = [&](const char* what) {
        return "column " + std::string(column.name) + " holds " + shown(value) + ", " + what;
    };
    if (std::holds_alternative<std::monostate>(value)) {
        if (!column.nullable) {
            return problem("which it may not");
        }
        return value;
    }
    if (column.type == ColumnType::text) {
        if (!std::holds_alternative<std::string>(value)) {
            return problem("not text");
        }
        return value;
    }
    if (const auto* text = std::get_if<std::string>(&value)) {
        std::int64_t number = 0;
        const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), number);
        // The whole text must be the number: "12x" stops at the x and is refused, as are an
        // overflowing value, a leading space and a plus sign.
        if (text->empty() || error != std::errc() || end != text->data() + text->size()) {
            return problem("not a number");
        }
        return ColumnValue{number};
    }
    return value;
}

std::optional<std::int64_t> disk_number_in(std::string_view which)
{
    // Eighteen digits stay below the 64-bit limit of about 9.2 * 10^18, so the conversion below
    // cannot overflow and its result needs no test. Leading zeros are accepted: "007" gives 7.
    constexpr std::size_t most_digits = 18;
    if (which.empty() || which.size() > most_digits ||
        which.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    std::int64_t number = 0;
    std::from_chars(which.data(), which.data() + which.size(), number);
    return number;
}

std::string statement_name(std::string_view sql, std::string_view name)
{
    if (!name.empty()) {
        return std::string(name);
    }
    constexpr int words = 3;
    std::size_t end = 0;
    // Each turn skips blanks and moves end past one word. "INSERT INTO disks (a)" gives "INSERT
    // INTO disks"; "SELECT count(*)" gives "SELECT count", because the third turn starts on the
    // parenthesis and stops there. SQL with fewer words sets end to npos, and the whole text is
    // taken.
    for (int word = 0; word < words && end != std::string_view::npos; ++word) {
        const auto start = sql.find_first_not_of(" \n", end);
        end = start == std::string_view::npos ? start : sql.find_first_of(" \n(", start);
    }
    std::string first(sql.substr(0, end));
    // The cut starts at the beginning of the SQL, so the line break that opens a raw string
    // literal is still there to drop. Text of blanks alone is returned as it is.
    const auto begin = first.find_first_not_of(" \n");
    return begin == std::string::npos ? first : first.substr(begin);
}

}  // namespace box
