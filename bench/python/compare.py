"""Times kef and quintrel.search by turns on the same inputs (see run.sh)."""
import resource
import statistics
import subprocess
import sys
import time

import quintrel


def cpu(who):
    usage = resource.getrusage(who)
    return usage.ru_utime + usage.ru_stime


def main():
    kef, work, genome, runs, threads = sys.argv[1:6]
    quintrel._pandas_module()  # imported before the clock runs
    options = {"mismatches": 2}
    kef_args = [kef, "-TARGETLIST", f"{work}/targets.txt", "-PROBEFILE", f"{work}/probes.txt",
                "-RESULTSFILE", f"{work}/run.kef", "-SITESFILE", f"{work}/sites.tsv",
                "-MISMATCHES", "2"]
    if threads:
        options["threads"] = int(threads)
        kef_args += ["-THREADS", threads]
    # Wall time, and processor time (user + system, every thread), which a
    # shared machine's load moves less.
    kef_times, module_times, kef_cpu, module_cpu = [], [], [], []
    for _ in range(int(runs)):
        start, used = time.perf_counter(), cpu(resource.RUSAGE_CHILDREN)
        subprocess.run(kef_args, check=True, stdout=subprocess.DEVNULL)
        kef_times.append(time.perf_counter() - start)
        kef_cpu.append(cpu(resource.RUSAGE_CHILDREN) - used)
        start, used = time.perf_counter(), cpu(resource.RUSAGE_SELF)
        table = quintrel.search(f"{work}/probes.txt", [genome], **options)
        module_times.append(time.perf_counter() - start)
        module_cpu.append(cpu(resource.RUSAGE_SELF) - used)
    with open(f"{work}/sites.tsv") as f:
        expected = f.read().splitlines()[1:]
    rows = table.astype(object).values.tolist() if hasattr(table, "values") else [
        list(r.values()) for r in table]
    got = ["\t".join(map(str, r[:-2])) + f"\t{r[-2]:.2f}\t{r[-1]:.2f}" for r in rows]
    if got != expected:
        sys.exit(f"the module's {len(got)} rows differ from kef's {len(expected)}")
    kef_median = statistics.median(kef_times)
    module_median = statistics.median(module_times)
    print(f"1000 probes x 20 nt vs {genome}, m = 2: {len(got)} rows, same as kef's sites table")
    print(f"kef -SITESFILE     median {kef_median:.3f} s of {runs}: "
          + " ".join(f"{t:.3f}" for t in kef_times))
    print(f"quintrel.search    median {module_median:.3f} s of {runs}: "
          + " ".join(f"{t:.3f}" for t in module_times))
    print(f"module / kef       {module_median / kef_median:.2f} (wall), "
          f"{statistics.median(module_cpu) / statistics.median(kef_cpu):.2f} (processor time: "
          f"kef {statistics.median(kef_cpu):.3f} s, module {statistics.median(module_cpu):.3f} s)")


if __name__ == "__main__":
    main()
