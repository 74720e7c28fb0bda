"""tervalo.sweep on a real Dask cluster: four worker processes on the
loopback interface give the local sweep's table to the bit, and a variant
that fails on the workers names itself while every other result comes back."""

import pytest

import tervalo
from tables import assert_same_table

distributed = pytest.importorskip("distributed")

WEEK = 7 * 1440
BASE = {"steps": WEEK, "dwellings": "8,8,6,2"}
VARIANTS = [{"name": f"area {a} tank {v}", "collectorArea": a, "tankVolume1": v, "tilt": t}
            for a, t in ((30.0, 30), (45.5, 45), (60.0, 60), (75.25, 30), (90.0, 45))
            for v in (0.75, 1.5, 2.25, 3.0)]


@pytest.fixture(scope="module")
def client():
    cluster = distributed.LocalCluster(
        n_workers=4, threads_per_worker=1, processes=True, host="127.0.0.1", protocol="tcp://",
        dashboard_address=None, worker_dashboard_address=None, silence_logs=40, timeout="60s")
    try:
        with distributed.Client(cluster, timeout="60s") as connected:
            connected.wait_for_workers(4, timeout=60)
            yield connected
    finally:
        cluster.close(timeout=30)


def test_twenty_variants_on_four_workers_equal_the_local_sweep(client):
    assert len(VARIANTS) == 20
    assert all(address.startswith("tcp://127.0.0.1:") for address in client.scheduler_info()["workers"])
    local = tervalo.sweep(VARIANTS, base=BASE)
    on_cluster = tervalo.sweep(VARIANTS, base=BASE, client=client, chunk_size=3)
    assert_same_table(on_cluster, local)
    assert list(on_cluster["name"]) == [v["name"] for v in VARIANTS]


def test_a_variant_failing_on_a_worker_names_itself_and_nothing_is_lost(client, tmp_path):
    missing = str(tmp_path / "not-on-the-workers.csv")
    variants = VARIANTS[:7] + [{"name": "lost file", "input": missing}] + VARIANTS[7:]
    with pytest.raises(tervalo.SweepError) as raised:
        tervalo.sweep(variants, base=BASE, client=client, chunk_size=2)
    error = raised.value
    assert list(error.failures) == ["lost file"]
    assert "variant 'lost file' (variants line 8)" in error.failures["lost file"]
    assert "not-on-the-workers.csv" in error.failures["lost file"]
    good = tervalo.sweep(VARIANTS, base=BASE)
    good["variant"] = [n if n < 8 else n + 1 for n in good["variant"]]  # numbered around the failed one
    assert_same_table(error.results.drop(columns=["input"]), good)


def test_a_weather_file_and_a_profile_are_read_once_per_worker(client, tmp_path):
    import subprocess
    import sys

    from tables import EPW

    profile = tmp_path / "draw.csv"
    subprocess.run([sys.executable, "-c", "import pandas as pd;"
                    "pd.DataFrame({'time': [0, 3600, 7200], 'buildingDrawFlow': [120.0, 480.5, 60.0]})"
                    f".to_csv({str(profile)!r}, index=False)"], check=True)
    variants = [{"collectorArea": 20.0 + 5 * k} for k in range(12)]
    base = {"weather": EPW, "steps": 2 * 1440, "draw": str(profile)}
    local = tervalo.sweep(variants, base=base)
    on_cluster = tervalo.sweep(variants, base=base, client=client, chunk_size=1)
    assert_same_table(on_cluster, local)

    def kept_inputs():
        import importlib
        return sorted(key[0] for key in importlib.import_module("tervalo.run")._cache)

    kept = client.run(kept_inputs)
    assert len(kept) == 4
    for kind in ("weather", "draw"):
        assert all(entries.count(kind) <= 1 for entries in kept.values()), kept
        assert sum(entries.count(kind) for entries in kept.values()) >= 1, kept
