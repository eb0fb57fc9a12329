"""The peer of riccati_bench: SciPy's Riccati solvers and the gain on the
same problems, timed the same way (problems in turn, median of batches).

Run with an interpreter that has numpy and scipy (on the development machine
/usr/bin/python3):

    /usr/bin/python3 bench/riccati_peer.py problems.txt

Each line of the file is one problem: the procedure key, n, then the
entries of A (row by row), B or C (n), Q or W (row by row) and R or V, all
separated by spaces. riccati_bench writes such a file and runs this script
itself with --scipy. One line is printed per procedure key and size:
"key n median_us".
"""
import sys
import time

import numpy as np
from scipy.linalg import solve_continuous_are, solve_discrete_are


def lqr(a, b, q, r):
    p = solve_continuous_are(a, b, q, r)
    return b.T @ p / r[0, 0]


def dlqr(a, b, q, r):
    p = solve_discrete_are(a, b, q, r)
    return np.linalg.solve(r + b.T @ p @ b, b.T @ p @ a)


def kalman_bucy(a, c, w, v):
    p = solve_continuous_are(a.T, c.T, w, v)
    return p @ c.T / v[0, 0]


def discrete_kalman(a, c, q, r):
    p = solve_discrete_are(a.T, c.T, q, r)
    return p @ c.T / (c @ p @ c.T + r)


SOLVERS = {
    "ctrl_lqr": lqr,
    "ctrl_dlqr": dlqr,
    "ctrl_kalman_bucy": kalman_bucy,
    "ctrl_discrete_kalman_gain": discrete_kalman,
}


def read(path):
    groups = {}
    with open(path) as f:
        for line in f:
            words = line.split()
            if not words:
                continue
            key, n = words[0], int(words[1])
            x = [float(w) for w in words[2:]]
            a = np.array(x[: n * n]).reshape(n, n)
            v = np.array(x[n * n : n * n + n])
            q = np.array(x[n * n + n : 2 * n * n + n]).reshape(n, n)
            r = np.array([[x[2 * n * n + n]]])
            # A column B for the regulators, a row C for the filters.
            v = v.reshape(n, 1) if key in ("ctrl_lqr", "ctrl_dlqr") else v.reshape(1, n)
            groups.setdefault((key, n), []).append((a, v, q, r))
    return groups


def median_us(solver, problems, batches=7, batch_s=0.05):
    per_call = []
    for _ in range(batches):
        calls = 0
        start = time.perf_counter()
        while True:
            for p in problems:
                solver(*p)
                calls += 1
            elapsed = time.perf_counter() - start
            if elapsed >= batch_s:
                break
        per_call.append(elapsed / calls * 1e6)
    per_call.sort()
    return per_call[len(per_call) // 2]


def main():
    groups = read(sys.argv[1])
    for (key, n), problems in groups.items():
        print(key, n, "%.1f" % median_us(SOLVERS[key], problems), flush=True)


if __name__ == "__main__":
    main()
