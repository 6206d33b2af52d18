// The two-program network test's driver (two_programs.sh starts it inside
// host A's network and mount namespaces). Program A is the presenter's
// prompter on host A; program B, on host B, opens the remote sender screen.
// Prints "ok: ...", "FAIL: ..." and "figure: ..." lines; exits 1 on a
// failure.
//
//   node --experimental-websocket two_programs.mjs drive URL_A URL_B PID_B NETNS_B URL_SPARE PID_SPARE
//   node two_programs.mjs hostile HOST PORT garbage|oversized|truncated|slow
//
// The hostile mode is a raw socket that speaks out of turn to a prompter's
// peer port and reports when the prompter hung up on it.

import { execFileSync, spawn } from 'node:child_process';
import net from 'node:net';
import { fileURLToPath } from 'node:url';
import { AutomationClient, percentiles, topView, until } from './automation_client.mjs';
import { driveRuns, openScript, startShown } from './remote_steps.mjs';

let failures = 0;
function check(condition, what, detail = '') {
  if (condition) console.log(`ok: ${what}`);
  else {
    failures += 1;
    console.log(`FAIL: ${what}${detail ? ` (${detail})` : ''}`);
  }
}

// --- the raw socket ----------------------------------------------------

const HOSTILE = {
  garbage: Buffer.from('GET / HTTP/1.1\r\nHost: prompter\r\n\r\n'),
  oversized: Buffer.from([0x7f, 0xff, 0xff, 0xff]),
  // A frame that announces 64 bytes and brings 5.
  truncated: Buffer.from([0, 0, 0, 0x40, 0x01, ...Buffer.from('CWRP')]),
  slow: Buffer.from([0, 0, 0, 0x40, 0x01, ...Buffer.from('CWRP')]),
};

function hostile(host, port, kind) {
  const socket = net.connect(Number(port), host);
  let sent = 0;
  socket.on('connect', () => {
    socket.write(HOSTILE[kind]);
    sent = performance.now();
    if (kind === 'truncated') socket.end();
  });
  socket.on('data', () => {});
  socket.on('error', () => {});
  socket.on('close', () => {
    console.log(`closed after ${Math.round(performance.now() - sent)} ms`);
  });
  setTimeout(() => {
    console.log('still open after 10 s');
    process.exit(1);
  }, 10000).unref();
}

function hostileFromHostB(netns, host, port, kind) {
  return new Promise((resolve) => {
    const child = spawn('nsenter', [`--net=${netns}`, process.execPath, fileURLToPath(import.meta.url), 'hostile', host, String(port), kind]);
    let output = '';
    child.stdout.on('data', (chunk) => { output += chunk; });
    child.stderr.on('data', (chunk) => { output += chunk; });
    child.on('exit', () => resolve(output.trim()));
  });
}

// The prompter's peer port, as DNS-SD on host A tells it (resolved lines:
// =;interface;protocol;name;type;domain;host name;address;port;txt).
function peerPort(name) {
  const lines = execFileSync('avahi-browse', ['-rpt', '_cuewrightremote._tcp']).toString().split('\n');
  const resolved = lines.map((line) => line.split(';')).filter((fields) => fields[0] === '=' && fields[3] === name);
  return resolved.map((fields) => ({ interface: fields[1], port: Number(fields[8]) })).find((entry) => entry.port > 0) || null;
}

// Every established TCP connection in this network namespace, as
// "local peer" address pairs.
function connections() {
  return execFileSync('ss', ['-Htn', 'state', 'established']).toString().trim().split('\n').filter(Boolean)
    .map((line) => line.trim().split(/\s+/).slice(-2));
}

// --- the session ---------------------------------------------------------

// Ends a sender with `end`, then expects the prompter in `a` to show it not
// connected, with its alert and log line, within 3 s; closes the alert.
async function expectLetGo(a, sender, end, how) {
  const ended = performance.now();
  end();
  await a.stateWhere((s) => s.top === 'AlertController', 'the Disconnected alert', 10000).catch(() => null);
  const seen = performance.now();
  const goodbye = (await a.command({ cmd: 'alert' }).catch(() => ({}))).alert || {};
  console.log(`figure: ${how} sender seen not connected after ${((seen - ended) / 1000).toFixed(2)} s`);
  check(goodbye.alertTitle === 'Disconnected' && goodbye.message === `Disconnected from ${sender}`, `a ${how} sender: the prompter shows the Disconnected alert`, JSON.stringify(goodbye));
  check(seen - ended <= 3000, `a ${how} sender is not connected within 3 s`);
  const lines = (await a.command({ cmd: 'log' })).lines;
  check(lines.includes(`Disconnected from peer: ${sender}`), `a ${how} sender: the prompter logs the disconnection`);
  await a.command({ cmd: 'answer', choose: 'OK' }).catch(() => {});
  await a.stateWhere((s) => s.top === 'scriptViewController', 'the prompter on top again');
}

const logLines = async (client) => (await client.command({ cmd: 'log' })).lines;

async function drive([urlA, urlB, pidB, netnsB, urlSpare, pidSpare]) {
  const a = await new AutomationClient(urlA).open();
  const b = await new AutomationClient(urlB).open();
  const log = { a: [], b: [] };
  const readLog = async (name, client) => { log[name].push(...await logLines(client)); return log[name]; };

  await openScript(a);
  const prompterName = (await readLog('a', a)).find((l) => l.startsWith('My Peer ID'))?.split(': ')[1];
  check(prompterName === 'Cuewright_stage', 'the prompter names itself after its machine', prompterName);

  // Discovery, invitation, accept.
  const opened = performance.now();
  await b.command({ cmd: 'open_remote' });
  const asked = await a.stateWhere((s) => s.peerInvitations.length > 0, 'the invitation', 10000);
  const invitation = asked.peerInvitations[0];
  check(invitation.from === 'Cuewright_remote', 'the invitation carries the sender\'s name', JSON.stringify(invitation));
  await a.command({ cmd: 'peer_answer', from: invitation.from, accept: true });
  await until(async () => (await b.command({ cmd: 'remote' })).connectedPeers.includes(prompterName), 'the sender to connect', 10000);
  const connected = performance.now();
  console.log(`figure: discovery to connected ${(connected - opened).toFixed(0)} ms (from opening the sender screen; accept answered at once)`);
  await a.stateWhere((s) => s.top === 'AlertController', 'the Connected alert');
  const hello = (await a.command({ cmd: 'alert' })).alert;
  check(hello.alertTitle === 'Connected' && hello.message === 'Connected to Cuewright_remote', 'the prompter says it is connected', JSON.stringify(hello));
  await a.command({ cmd: 'answer', choose: 'OK' });
  await a.stateWhere((s) => s.top === 'scriptViewController', 'the prompter on top again');

  // Start, speed, stop, back to start.
  const prompter = () => a.command({ cmd: 'prompter' });
  await b.command({ cmd: 'tap', name: 'startButton' });
  await until(async () => { const p = await prompter(); return p.startButtonHidden && p.ScriptTextView.contentOffset[1] > 5; }, 'the run to start');
  check(true, 'start from the other program runs the text');
  await b.command({ cmd: 'set_value', name: 'slider', value: 37.6 });
  const speed = await until(async () => { const p = await prompter(); return p.SpeedField === '38' && p; }, 'the speed to arrive').catch(() => null);
  check(speed, 'a speed of 37.6 shows 38');
  await b.command({ cmd: 'tap', name: 'stopButton' });
  const stopped = await until(async () => { const p = await prompter(); return !p.startButtonHidden && p.stopButtonHidden && p; }, 'the run to stop');
  await b.command({ cmd: 'tap', name: 'backToStartButton' });
  const top = await until(async () => { const p = await prompter(); return p.ScriptTextView.contentOffset[1] === 0 && !p.startButtonHidden && p; }, 'back to start');
  check(stopped && top, 'stop and back to start from the other program');

  // The latency of the sender's button across the two hosts.
  const figures = percentiles(await driveRuns(b, a, 1000));
  console.log(`figure: command latency between the two programs over 1000 commands: p50 ${figures.p50.toFixed(2)} ms, p99 ${figures.p99.toFixed(2)} ms, max ${figures.max.toFixed(2)} ms`);

  // Hostile bytes from host B, each dropped with a log line.
  const published = peerPort(prompterName);
  check(published && published.interface.startsWith('cwpa'), 'the prompter is published on the veth pair', JSON.stringify(published));
  const where = { host: '10.231.0.1', port: published?.port };
  const expected = {
    garbage: /Dropped peer connection from 10\.231\.0\.2:\d+: oversized frame/,
    oversized: /oversized frame \(2147483647 bytes announced\)/,
    truncated: /truncated frame/,
    slow: /too slow/,
  };
  for (const kind of Object.keys(expected)) {
    const answer = await hostileFromHostB(netnsB, where.host, where.port, kind);
    const waited = Number(answer.match(/closed after (\d+) ms/)?.[1]);
    check(Number.isFinite(waited) && waited <= 3000, `${kind} bytes are hung up on within 3 s`, answer);
    const lines = await until(async () => (await readLog('a', a)).some((l) => expected[kind].test(l)) && log.a, `${kind} to be logged`, 5000).catch(() => log.a);
    check(lines.some((l) => expected[kind].test(l)), `${kind} bytes are logged`, lines.slice(-3).join(' | '));
  }
  await b.command({ cmd: 'tap', name: 'startButton' });
  await a.stateWhere((s) => !startShown(s), 'the run to start after the hostile bytes');
  await b.command({ cmd: 'tap', name: 'stopButton' });
  await a.stateWhere((s) => startShown(s), 'the run to stop after the hostile bytes');
  check(!(await readLog('a', a)).some((l) => l.startsWith('Disconnected from peer')), 'the sender still drives the prompter after the hostile bytes');

  // Everything this host's programs hold open stays on loopback or the veth.
  const open = connections();
  const inside = (address) => /^(127\.|10\.231\.0\.)/.test(address) || /^\[::1\]/.test(address);
  check(open.length > 0 && open.every(([local, peer]) => inside(local) && inside(peer)), 'host A\'s connections stay inside the namespaces', JSON.stringify(open));
  check(open.some(([, peer]) => peer.startsWith('10.231.0.2:')), 'the peer session runs over the veth pair', JSON.stringify(open));

  // The sender's program is killed.
  await expectLetGo(a, 'Cuewright_remote', () => process.kill(Number(pidB), 'SIGKILL'), 'killed');

  // A second sender is accepted, then frozen: no goodbye, no more
  // heartbeats, its connection still open.
  const spare = await new AutomationClient(urlSpare).open();
  await spare.command({ cmd: 'open_remote' });
  const second = await a.stateWhere((s) => s.peerInvitations.length > 0, 'the second sender\'s invitation', 10000);
  await a.command({ cmd: 'peer_answer', from: second.peerInvitations[0].from, accept: true });
  await a.stateWhere((s) => s.top === 'AlertController', 'the Connected alert');
  await a.command({ cmd: 'answer', choose: 'OK' });
  await a.stateWhere((s) => s.top === 'scriptViewController', 'the prompter on top again');
  await spare.command({ cmd: 'tap', name: 'startButton' });
  await a.stateWhere((s) => !startShown(s), 'the second sender to start the run');
  await expectLetGo(a, 'Cuewright_spare', () => process.kill(Number(pidSpare), 'SIGSTOP'), 'frozen');
  process.kill(Number(pidSpare), 'SIGKILL');
  check(topView(a.state, 'ScriptTextView'), 'the prompter screen is still there');
  a.close();
  b.close();
}

const [mode, ...rest] = process.argv.slice(2);
if (mode === 'hostile') {
  hostile(...rest);
} else if (mode === 'drive') {
  try {
    await drive(rest);
  } catch (error) {
    failures += 1;
    console.log(`FAIL: ${error.message}`);
  }
  console.log(`${failures} failure(s)`);
  process.exit(failures ? 1 : 0);
} else {
  console.error('usage: two_programs.mjs drive URL_A URL_B PID_B NETNS_B | hostile HOST PORT KIND');
  process.exit(64);
}
