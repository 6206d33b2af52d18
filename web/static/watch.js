// The watch remote: sends the watch's five commands to Cuewright over the
// /watch socket, each as a message that expects a reply (the prompter obeys
// only those, and never replies, so the wait for a reply always times out).
// It shows whether it is connected and reconnects by itself.
//
// For tests, window.cuewrightWatch holds { connected, events }.

const status = document.getElementById('link');
const sent = document.getElementById('sent');
const buttons = [...document.querySelectorAll('button[data-command]')];
const token = new URLSearchParams(location.search).get('token');
const address = `${location.protocol === 'https:' ? 'wss' : 'ws'}://${location.host}/watch${token ? `?token=${encodeURIComponent(token)}` : ''}`;

const shown = { connected: false, events: [] };
window.cuewrightWatch = shown;

let socket = null;
let nextId = 1;
let retryDelay = 250;
const commands = new Map();

function show(state, text) {
  status.dataset.state = state;
  status.textContent = text;
  shown.connected = state === 'connected';
  for (const button of buttons) button.disabled = !shown.connected;
}

function connect() {
  show('connecting', 'Connecting…');
  socket = new WebSocket(address);
  socket.onopen = () => {
    retryDelay = 250;
    show('connected', 'Connected');
  };
  socket.onmessage = (event) => {
    let answer;
    try {
      answer = JSON.parse(event.data);
    } catch {
      return;
    }
    shown.events.push(answer);
    const command = commands.get(answer.id) || '';
    if (answer.event === 'delivered') sent.textContent = `Sent ${command}`;
    else if (answer.event === 'not delivered') sent.textContent = `Not delivered: ${answer.error}`;
    // The prompter never replies: the end of the wait ends the bookkeeping.
    if (answer.event !== 'delivered') commands.delete(answer.id);
  };
  socket.onclose = () => {
    socket = null;
    show('disconnected', 'Not connected, retrying…');
    setTimeout(connect, retryDelay);
    retryDelay = Math.min(retryDelay * 2, 4000);
  };
}

for (const button of buttons) {
  button.addEventListener('click', () => {
    if (!socket || socket.readyState !== WebSocket.OPEN) return;
    const id = nextId++;
    const command = button.dataset.command;
    commands.set(id, command);
    socket.send(JSON.stringify({ id, message: { command }, reply: true }));
    if (navigator.vibrate) navigator.vibrate(20);
  });
}

connect();
