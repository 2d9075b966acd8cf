// The page's Web Workers (worker.js): one compiles, the other plays, each
// with its own copy of the module, so a compilation never waits for a turn
// and stopping one never ends the other.

// One worker and the requests waiting for its answers. A request that runs
// past its limit ends the worker; a new one is started at once.
export class WorkerLink {
  constructor(limit, onStopped) {
    this.limit = limit;
    this.onStopped = onStopped;
    this.nextId = 1;
    this.waiting = new Map();
    this.start();
  }

  start() {
    this.worker = new Worker("worker.js");
    this.ready = new Promise((resolve) => {
      this.worker.addEventListener("message", (e) => e.data.type === "ready" && resolve(e.data), { once: false });
    });
    this.worker.onmessage = (e) => {
      const answer = e.data;
      if (answer.type === "ready") return;
      const entry = this.waiting.get(answer.id);
      if (!entry) return;
      this.waiting.delete(answer.id);
      clearTimeout(entry.timer);
      if (answer.type === "failed") entry.reject(new Error(answer.message));
      else entry.resolve(answer);
    };
  }

  request(message, limit = this.limit) {
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => this.stop(id), limit);
      this.waiting.set(id, { resolve, reject, timer });
      this.worker.postMessage({ ...message, id });
    });
  }

  // Ends a worker caught in a request that ran too long, and starts anew.
  stop(id) {
    const entry = this.waiting.get(id);
    this.worker.terminate();
    for (const [, e] of this.waiting) clearTimeout(e.timer);
    const pending = [...this.waiting.values()];
    this.waiting.clear();
    this.start();
    for (const e of pending) e.reject(Object.assign(new Error("stopped"), { stopped: e === entry }));
    this.onStopped();
  }
}
