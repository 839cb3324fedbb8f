// The compiled half of `import quintrel`: the library's search and oligo
// evaluation behind two plain functions, and its errors as Python's. The
// Python half (quintrel/__init__.py) takes the user's arguments apart and
// makes the tables.
#include "SiteSearch.hpp"

#include "cli/OligoParam.hpp"
#include "cli/OligoRun.hpp"
#include "text/Errors.hpp"

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstring>
#include <sstream>

namespace py = pybind11;
using namespace quintrel;

namespace {

// Text from the library as Python text. File contents and paths need not be
// UTF-8: bytes that are not are kept as the interpreter keeps such bytes of
// file names (os.fsdecode), so that a path comes back as the caller gave it.
py::str Text(const std::string &Bytes) {
    PyObject *text = PyUnicode_DecodeUTF8(Bytes.data(), static_cast<Py_ssize_t>(Bytes.size()),
                                          "surrogateescape");
    if (text == nullptr)
        throw py::error_already_set();
    return py::reinterpret_steal<py::str>(text);
}

py::list Texts(const std::vector<std::string> &Values) {
    py::list list(Values.size());
    for (std::size_t i = 0; i < Values.size(); ++i)
        list[i] = Text(Values[i]);
    return list;
}

// A list holding, for each row, the one string object of its index, so
// that a name shared by many rows is one object.
template <typename Index>
py::list SharedStrings(const std::vector<std::string> &Values, const std::vector<Index> &Rows) {
    std::vector<py::str> objects;
    objects.reserve(Values.size());
    for (const std::string &value : Values)
        objects.push_back(Text(value));
    py::list list(Rows.size());
    for (std::size_t i = 0; i < Rows.size(); ++i)
        list[i] = objects.at(static_cast<std::size_t>(Rows[i]));
    return list;
}

template <typename T> py::list Numbers(const std::vector<T> &Values) {
    py::list list(Values.size());
    for (std::size_t i = 0; i < Values.size(); ++i)
        list[i] = py::cast(Values[i]);
    return list;
}

py::list Strands(const std::vector<char> &Values) {
    const py::str plus("+"), minus("-");
    py::list list(Values.size());
    for (std::size_t i = 0; i < Values.size(); ++i)
        list[i] = Values[i] == '+' ? plus : minus;
    return list;
}

// The sites table's columns by name, in its order, and the run's warnings.
py::tuple SiteTable(const python::TSiteColumns &c) {
    py::dict table;
    table["target_file"] = SharedStrings(c.TargetNames, c.Target);
    table["record"] = SharedStrings(c.RecordNames, c.Record);
    table["probe_index"] = Numbers(c.ProbeIndex);
    table["probe_name"] = SharedStrings(c.ProbeNames, c.ProbeIndex);
    table["probe"] = SharedStrings(c.Probes, c.ProbeIndex);
    table["strand"] = Strands(c.Strand);
    table["start"] = Numbers(c.Start);
    table["end"] = Numbers(c.End);
    table["mismatches"] = Numbers(c.Mismatches);
    table["site"] = Texts(c.Site);
    table["dG"] = Numbers(c.G);
    table["Tm"] = Numbers(c.Tm);
    if (c.WithTemperature) {
        table["gibbs_t"] = Numbers(c.GibbsT);
        table["bound"] = Numbers(c.Bound);
    }
    return py::make_tuple(table, Texts(c.Warnings));
}

py::tuple Search(python::TProbeInput probes, python::TTargetInput targets,
                 std::vector<std::string> options) {
    python::TSiteColumns columns;
    {
        py::gil_scoped_release unlocked;
        columns = python::SearchSites(probes, targets, options);
    }
    return SiteTable(columns);
}

py::list Database(python::TProbeInput probes, std::vector<std::string> options) {
    std::vector<std::string> warnings;
    {
        py::gil_scoped_release unlocked;
        warnings = python::DatabaseRun(probes, options);
    }
    return Texts(warnings);
}

py::list Pairs(std::vector<std::string> options) {
    std::vector<std::string> warnings;
    {
        py::gil_scoped_release unlocked;
        warnings = python::PairsRun(options);
    }
    return Texts(warnings);
}

// The (name, value) pairs of the lines oligo prints, as text.
std::vector<std::pair<std::string, std::string>> Oligo(const std::vector<std::string> &options) {
    std::ostringstream printed;
    RunOligo(ReadOligoParameters(options), printed);
    std::vector<std::pair<std::string, std::string>> fields;
    std::istringstream lines(printed.str());
    for (std::string line; std::getline(lines, line);) {
        const std::size_t tab = line.find('\t');
        fields.emplace_back(line.substr(0, tab),
                            tab == std::string::npos ? "" : line.substr(tab + 1));
    }
    return fields;
}

// The message as Python text, whatever bytes of a file or path it quotes.
void Raise(PyObject *type, const char *message) {
    PyObject *text = PyUnicode_DecodeUTF8(message, static_cast<Py_ssize_t>(std::strlen(message)),
                                          "backslashreplace");
    if (text == nullptr)
        return; // the decoding error stands
    PyErr_SetObject(type, text);
    Py_DECREF(text);
}

void TranslateErrors(std::exception_ptr failure) {
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const IoError &e) {
        Raise(PyExc_OSError, e.what());
    } catch (const Error &e) {
        Raise(PyExc_ValueError, e.what());
    }
}

} // namespace

PYBIND11_MODULE(_quintrel, m) {
    m.doc() = "Compiled core of the quintrel package; use the functions of quintrel itself.";
    py::register_exception_translator(&TranslateErrors);
    py::class_<python::TProbeInput>(m, "ProbeInput")
        .def(py::init<>())
        .def_readwrite("sequences", &python::TProbeInput::Sequences)
        .def_readwrite("names", &python::TProbeInput::Names)
        .def_readwrite("file", &python::TProbeInput::File);
    py::class_<python::TTargetInput>(m, "TargetInput")
        .def(py::init<>())
        .def_readwrite("paths", &python::TTargetInput::Paths)
        .def_readwrite("sequences", &python::TTargetInput::Sequences)
        .def_readwrite("in_memory", &python::TTargetInput::InMemory);
    m.def("search", &Search, py::arg("probes"), py::arg("targets"), py::arg("options"),
          "Sites table columns and warnings of a search (see quintrel.search).");
    m.def("database", &Database, py::arg("probes"), py::arg("options"),
          "kef's warnings of a database run writing its files (see quintrel.coverage).");
    m.def("pairs", &Pairs, py::arg("options"),
          "kef's warnings of an in-silico PCR writing its files (see quintrel.pcr).");
    m.def("oligo", &Oligo, py::arg("options"),
          "Printed fields of oligo for its command-line tokens (see quintrel.oligo).");
}
