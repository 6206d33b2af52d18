// A small client of the live program's automation protocol
// (docs/automation.md) over its WebSocket, for scripts that drive whole
// `cuewright` programs: it greets as a hidden page (so the program keeps
// its own display clock), keeps the state the program sends up to date
// from whole states and patches, and answers each command's reply.
// Needs Node's WebSocket (node --experimental-websocket on Node 20).

import { applyPatch } from '../../web/static/patch.js';

export class AutomationClient {
  // `pageUrl` is an address the program printed, with its token;
  // `socketPath` picks the device's socket ("/ws", or "/remote/ws").
  constructor(pageUrl, socketPath = '/ws') {
    const address = new URL(pageUrl);
    address.protocol = 'ws:';
    address.pathname = socketPath;
    this.address = address.toString();
    this.state = null;
    this.version = 0;
    this.seq = 0;
    this.nextId = 1;
    this.waiting = new Map();
    this.watchers = new Set();
  }

  open() {
    return new Promise((resolve, reject) => {
      const socket = new WebSocket(this.address);
      this.socket = socket;
      socket.addEventListener('error', () => reject(new Error(`cannot reach ${this.address}`)));
      socket.addEventListener('close', () => {
        for (const answer of this.waiting.values()) answer({ ok: false, error: 'disconnected' });
        this.waiting.clear();
      });
      socket.addEventListener('message', (event) => this.receive(JSON.parse(event.data)));
      socket.addEventListener('open', () => {
        this.send({ cmd: 'hello', width: 390, height: 844, focused: false, visible: false });
        this.onFirstState = resolve;
      });
    });
  }

  close() {
    this.socket?.close();
  }

  send(message) {
    this.seq += 1;
    this.socket.send(JSON.stringify({ ...message, seq: this.seq }));
  }

  receive(message) {
    if (message.type === 'frame') {
      if (message.state !== undefined) this.state = message.state;
      else if (message.patch !== undefined && message.base === this.version && this.state) this.state = applyPatch(this.state, message.patch);
      else if (message.patch !== undefined) this.send({ cmd: 'resync' });
      this.version = message.version;
      if (this.onFirstState && this.state) {
        this.onFirstState(this);
        this.onFirstState = null;
      }
      for (const watcher of [...this.watchers]) watcher(this.state);
      return;
    }
    if (message.id !== undefined && this.waiting.has(message.id)) {
      this.waiting.get(message.id)(message);
      this.waiting.delete(message.id);
    }
  }

  // Sends one command; resolves with its answer, throws on an error answer.
  async command(request) {
    const id = this.nextId;
    this.nextId += 1;
    const answer = await new Promise((resolve) => {
      this.waiting.set(id, resolve);
      this.send({ ...request, id });
    });
    if (!answer.ok) throw new Error(`${request.cmd}: ${answer.error}`);
    return answer;
  }

  // Resolves with the state once `check(state)` holds, at once if it does.
  stateWhere(check, what, timeoutMs = 10000) {
    if (this.state && check(this.state)) return Promise.resolve(this.state);
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.watchers.delete(watch);
        reject(new Error(`timed out waiting for ${what}`));
      }, timeoutMs);
      const watch = (state) => {
        if (!check(state)) return;
        clearTimeout(timer);
        this.watchers.delete(watch);
        resolve(state);
      };
      this.watchers.add(watch);
    });
  }
}

// The screen on top of the state's window: presented screens over the
// screen they cover, the last of a navigation stack.
export function topScreen(state) {
  let screen = state?.root;
  while (screen) {
    if (screen.presented) screen = screen.presented;
    else if (screen.stack?.length) screen = screen.stack[screen.stack.length - 1];
    else break;
  }
  return screen;
}

// The named view on the screen on top.
export function topView(state, name) {
  const find = (view) => {
    if (!view) return null;
    if (view.name === name) return view;
    for (const child of view.subviews || []) {
      const found = find(child);
      if (found) return found;
    }
    return null;
  };
  return find(topScreen(state)?.view);
}

// Polls `check` (which may be async) until it answers something truthy.
export async function until(check, what, timeoutMs = 10000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

// Waits for a program's printed address in its output file.
export async function printedAddress(outputFile, readFile, timeoutMs = 20000) {
  return until(async () => {
    const text = await readFile(outputFile, 'utf8').catch(() => '');
    return text.match(/Open (http:\/\/\S+)/)?.[1] || text.match(/^ {2}(http:\/\/\S+)/m)?.[1];
  }, `an address in ${outputFile}`, timeoutMs);
}

// The 99th percentile and the median of a list of numbers.
export function percentiles(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (share) => sorted[Math.min(sorted.length - 1, Math.ceil(share * sorted.length) - 1)];
  return { p50: at(0.5), p99: at(0.99), max: sorted[sorted.length - 1] };
}
