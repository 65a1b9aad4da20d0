// The emoji picker's categories, in the order of their tabs; each text lists the
// characters separated by blanks.

export interface EmojiCategory {
  name: string
  emojis: readonly string[]
}

function listed(text: string): readonly string[] {
  return text.trim().split(/\s+/)
}

export const EMOJI_CATEGORIES: readonly EmojiCategory[] = [
  {
    name: 'Smileys',
    emojis: listed(`
    😀 😁 😂 😃 😄 😅 😆 😇 😈 😉 😊 😋 😌 😍 😎 😏
    😐 😑 😒 😓 😔 😕 😖 😗 😘 😙 😚 😛 😜 😝 😞 😟
    😠 😡 😢 😣 😤 😥 😦 😧 😨 😩 😪 😫 😬 😭 😮 😯
    😰 😱 😲 😳 😴 😵 😶 😷 🙂 🙃 🙄 🤐 🤑
    `),
  },
  {
    name: 'Gestures',
    emojis: listed(`
    👍 👎 👌 ✌️ 🤞 🤟 🤘 🤙 👈 👉 👆 👇 ☝️ ✋ 🤚 🖐️
    🖖 👋 🤝 🙏 ✍️ 💪 👏 🙌 👐 🤲 💅 🤳 🦵 🦶 👂 👃
    🧠 👀 👁️ 👅 👄 🤛 🤜 ✊ 👊 🫶 🫰 🫵 🫱 🫲 🤌 🦾
    🦿
    `),
  },
  {
    name: 'Hearts',
    emojis: listed(`
    ❤️ 🧡 💛 💚 💙 💜 🖤 🤍 🤎 💔 ❣️ 💕 💞 💓 💗 💖
    💘 💝 💟 ♥️ ❤️‍🔥 ❤️‍🩹 🩷 🩵 🩶 💌 💋 😍 🥰 😘 😻 💑
    💏 🫀 💐
    `),
  },
  {
    name: 'Objects',
    emojis: listed(`
    📱 💻 ⌨️ 🖥️ 🖨️ 🖱️ 💾 💿 📀 📷 📸 📹 🎥 📞 ☎️ 📺
    📻 ⏰ ⌛ ⏳ 🔋 🔌 💡 🔦 🕯️ 📚 📖 📝 ✏️ 🖊️ 🖋️ 📌
    📍 📎 🖇️ 📏 📐 ✂️ 🗂️ 📁 📂 📅 📆 🗓️ 📇 📈 📉 📊
    📋 🔒 🔓 🔑 🗝️ 🔨 🛠️ 🎁 🎈 🎉 ✉️ 📦
    `),
  },
  {
    name: 'Symbols',
    emojis: listed(`
    ✅ ❌ ❓ ❗ ⭕ 🚫 ⛔ ⚠️ ♻️ ✔️ ➕ ➖ ➗ ✖️ 💯 🔴
    🟠 🟡 🟢 🔵 🟣 ⚫ ⚪ 🟤 🔶 🔷 🔸 🔹 ▶️ ⏸️ ⏹️ ⏺️
    ⏭️ ⏮️ 🔁 🔂 🔀 ➡️ ⬅️ ⬆️ ⬇️ ↩️ ↪️ ©️ ®️ ™️ ℹ️
    `),
  },
  {
    name: 'Nature',
    emojis: listed(`
    🌞 🌝 🌚 🌙 ⭐ 🌟 ✨ ⚡ 🔥 🌈 ☀️ ⛅ ☁️ 🌧️ ⛈️ 🌩️
    ❄️ ☃️ ⛄ 💧 🌊 🌸 🌺 🌻 🌼 🌷 🌹 🥀 🌱 🌲 🌳 🌴
    🌵 🌿 ☘️ 🍀 🍁 🍂 🍃 🍄 🐶 🐱 🐭 🐹 🐰 🦊 🐻 🐼
    🐨 🐯 🦁 🐮 🐷 🐸 🐵 🐔 🐧 🐦 🦆 🦉 🐝 🦋 🐢 🐬
    `),
  },
  {
    name: 'Food',
    emojis: listed(`
    🍏 🍎 🍐 🍊 🍋 🍌 🍉 🍇 🍓 🫐 🍈 🍒 🍑 🥭 🍍 🥥
    🥝 🍅 🍆 🥑 🥦 🥬 🥒 🌶️ 🫑 🌽 🥕 🫒 🧄 🧅 🥔 🍠
    🥐 🥯 🍞 🥖 🥨 🧀 🥚 🍳 🧈 🥞 🧇 🥓 🥩 🍗 🍖 🌭
    🍔 🍟 🍕 🫓 🥪 🥙 🧆 🌮 🌯 🫔 🥗 🥘 🫕 🥫 🍝 🍜
    🍲 🍛 🍣 🍱 🥟 🦪 🍤 🍙 🍚 🍘 🍥 🥠 🥮 🍢 🍡 🍧
    🍨 🍦 🥧 🧁 🍰 🎂 🍮 🍭 🍬 🍫 🍿 🍩 🍪 🌰 🥜 🍯
    🥛 🍼 🫖 ☕ 🍵 🧃 🥤 🧋 🍶 🍺 🍻 🥂 🍷 🥃 🍸 🍹
    🧉 🍾 🧊
    `),
  },
]
