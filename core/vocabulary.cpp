// The receiver's vocabulary: 1444 entries in index order. Spelling and case are the
// receiver's own ("Feburary", "sucubus"); duplicates are intended and weight the draw.
#include <string>
#include <vector>

#include "core/itc_mod.h"

namespace keldrim {

// Supplies the word table that the ITCmod constructor copies into words1. The table is built on
// the first call, and later calls return a reference to the same constant vector. Its length must
// agree with kWordDrawRange: the last row starts at 1440 and holds four words, so the final index
// is 1443. With fewer entries the highest draws would get WordAt's empty word; entries added past
// the range would not be drawn until the constant grows. Repeats raise a word's odds: "hot" stands
// at 29 and 486, so removing one as a duplicate changes the draw and shifts later indices.
const std::vector<std::string>& Vocabulary() {
  // Ten entries a row, each row marked with the index of its first: kept as written.
  // clang-format off
  static const std::vector<std::string> words = {
      "the", "of", "to", "and", "a", "in", "is", "it", "you", "that",  // 0
      "he", "was", "for", "on", "are", "with", "as", "I", "his", "they",  // 10
      "be", "at", "one", "have", "this", "from", "or", "had", "by", "hot",  // 20
      "word", "but", "what", "some", "we", "can", "out", "other", "were", "all",  // 30
      "there", "when", "up", "use", "your", "how", "said", "an", "each", "she",  // 40
      "which", "do", "their", "time", "if", "will", "way", "about", "many", "then",  // 50
      "them", "write", "would", "like", "so", "these", "her", "long", "make", "thing",  // 60
      "see", "him", "two", "has", "look", "more", "day", "could", "go", "come",  // 70
      "did", "number", "sound", "no", "most", "people", "my", "over", "know", "water",  // 80
      "than", "call", "first", "who", "may", "down", "side", "been", "now", "find",  // 90
      "any", "new", "work", "part", "take", "get", "place", "made", "live", "where",  // 100
      "after", "back", "little", "only", "round", "man", "year", "came", "show", "every",  // 110
      "good", "me", "give", "our", "under", "name", "very", "through", "just", "form",  // 120
      "sentence", "great", "think", "say", "help", "low", "line", "differ", "turn", "cause",  // 130
      "much", "mean", "before", "move", "right", "boy", "old", "too", "same", "tell",  // 140
      "does", "set", "three", "want", "air", "well", "also", "play", "small", "end",  // 150
      "put", "home", "read", "hand", "port", "large", "spell", "add", "even", "land",  // 160
      "here", "must", "big", "high", "such", "follow", "act", "why", "ask", "men",  // 170
      "change", "went", "light", "kind", "off", "need", "house", "picture", "try", "us",  // 180
      "again", "animal", "point", "mother", "world", "near", "build", "self", "earth", "father",  // 190
      "head", "stand", "own", "page", "should", "country", "found", "answer", "school", "grow",  // 200
      "study", "still", "learn", "plant", "cover", "food", "sun", "four", "between", "state",  // 210
      "keep", "eye", "never", "last", "let", "thought", "city", "tree", "cross", "farm",  // 220
      "hard", "start", "might", "story", "saw", "far", "sea", "draw", "left", "late",  // 230
      "run", "don't", "while", "press", "close", "night", "real", "life", "few", "north",  // 240
      "open", "seem", "together", "next", "white", "children", "begin", "got", "walk", "example",  // 250
      "ease", "paper", "group", "always", "music", "those", "both", "mark", "often", "letter",  // 260
      "until", "mile", "river", "car", "feet", "care", "second", "book", "carry", "took",  // 270
      "science", "eat", "room", "friend", "began", "idea", "fish", "mountain", "stop", "once",  // 280
      "base", "hear", "horse", "cut", "sure", "watch", "color", "face", "wood", "main",  // 290
      "enough", "plain", "girl", "usual", "young", "ready", "above", "ever", "red", "list",  // 300
      "though", "feel", "talk", "bird", "soon", "body", "dog", "family", "direct", "pose",  // 310
      "leave", "song", "measure", "door", "product", "black", "short", "numeral", "class", "wind",  // 320
      "question", "happen", "complete", "ship", "area", "half", "rock", "order", "fire", "south",  // 330
      "problem", "piece", "told", "knew", "pass", "since", "top", "whole", "king", "space",  // 340
      "heard", "best", "hour", "better", "true", "during", "hundred", "five", "remember", "step",  // 350
      "early", "hold", "west", "ground", "interest", "reach", "fast", "verb", "sing", "listen",  // 360
      "six", "table", "travel", "less", "morning", "ten", "simple", "several", "vowel", "toward",  // 370
      "war", "lay", "against", "pattern", "slow", "center", "love", "person", "money", "serve",  // 380
      "appear", "road", "map", "rain", "rule", "govern", "pull", "cold", "notice", "voice",  // 390
      "unit", "power", "town", "fine", "certain", "fly", "fall", "lead", "cry", "dark",  // 400
      "machine", "note", "wait", "plan", "figure", "star", "box", "noun", "field", "rest",  // 410
      "correct", "able", "pound", "done", "beauty", "drive", "stood", "contain", "front", "teach",  // 420
      "week", "final", "gave", "green", "oh", "quick", "develop", "ocean", "warm", "free",  // 430
      "minute", "strong", "special", "mind", "behind", "clear", "tail", "produce", "fact", "street",  // 440
      "inch", "multiply", "nothing", "course", "stay", "wheel", "full", "force", "blue", "object",  // 450
      "decide", "surface", "deep", "moon", "island", "foot", "system", "busy", "test", "record",  // 460
      "boat", "common", "gold", "possible", "plane", "stead", "dry", "wonder", "laugh", "thousand",  // 470
      "ago", "ran", "check", "game", "shape", "equate", "hot", "miss", "brought", "heat",  // 480
      "snow", "tire", "bring", "yes", "distant", "fill", "east", "paint", "language", "among",  // 490
      "grand", "ball", "yet", "wave", "drop", "heart", "am", "present", "heavy", "dance",  // 500
      "engine", "position", "arm", "wide", "sail", "material", "size", "vary", "settle", "speak",  // 510
      "weight", "general", "ice", "matter", "circle", "pair", "include", "divide", "syllable", "felt",  // 520
      "perhaps", "pick", "sudden", "count", "square", "reason", "length", "represent", "art", "subject",  // 530
      "region", "energy", "hunt", "probable", "bed", "brother", "egg", "ride", "cell", "believe",  // 540
      "fraction", "forest", "sit", "race", "window", "store", "summer", "train", "sleep", "prove",  // 550
      "lone", "leg", "exercise", "wall", "catch", "mount", "wish", "sky", "board", "joy",  // 560
      "winter", "sat", "written", "wild", "instrument", "kept", "glass", "grass", "cow", "job",  // 570
      "edge", "sign", "visit", "past", "soft", "fun", "bright", "gas", "weather", "month",  // 580
      "million", "bear", "finish", "happy", "hope", "flower", "clothe", "strange", "gone", "jump",  // 590
      "baby", "eight", "village", "meet", "root", "buy", "raise", "solve", "metal", "whether",  // 600
      "push", "seven", "paragraph", "third", "shall", "held", "hair", "describe", "cook", "floor",  // 610
      "either", "result", "burn", "hill", "safe", "cat", "century", "consider", "type", "law",  // 620
      "bit", "coast", "copy", "phrase", "silent", "tall", "sand", "soil", "roll", "temperature",  // 630
      "finger", "industry", "value", "fight", "lie", "beat", "excite", "natural", "view", "sense",  // 640
      "ear", "else", "quite", "broke", "case", "middle", "kill", "son", "lake", "moment",  // 650
      "scale", "loud", "spring", "observe", "child", "straight", "consonant", "nation", "dictionary", "milk",  // 660
      "speed", "method", "organ", "pay", "age", "section", "dress", "cloud", "surprise", "quiet",  // 670
      "stone", "tiny", "climb", "cool", "design", "poor", "lot", "experiment", "bottom", "key",  // 680
      "iron", "single", "stick", "flat", "twenty", "skin", "smile", "crease", "hole", "trade",  // 690
      "melody", "trip", "office", "receive", "row", "mouth", "exact", "symbol", "die", "least",  // 700
      "trouble", "shout", "except", "wrote", "seed", "tone", "join", "suggest", "clean", "break",  // 710
      "lady", "yard", "rise", "bad", "blow", "oil", "blood", "touch", "grew", "cent",  // 720
      "mix", "team", "wire", "cost", "lost", "brown", "wear", "garden", "equal", "sent",  // 730
      "choose", "fell", "fit", "flow", "fair", "bank", "collect", "save", "control", "decimal",  // 740
      "gentle", "woman", "captain", "practice", "separate", "difficult", "doctor", "please", "protect", "noon",  // 750
      "whose", "locate", "ring", "character", "insect", "caught", "period", "indicate", "radio", "spoke",  // 760
      "atom", "human", "history", "effect", "electric", "expect", "crop", "modern", "element", "hit",  // 770
      "student", "corner", "party", "supply", "bone", "rail", "imagine", "provide", "agree", "thus",  // 780
      "capital", "won't", "chair", "danger", "fruit", "rich", "thick", "soldier", "process", "operate",  // 790
      "guess", "necessary", "sharp", "wing", "create", "neighbor", "wash", "bat", "rather", "crowd",  // 800
      "corn", "compare", "poem", "string", "bell", "depend", "meat", "rub", "tube", "famous",  // 810
      "dollar", "stream", "fear", "sight", "thin", "triangle", "planet", "hurry", "chief", "colony",  // 820
      "clock", "mine", "tie", "enter", "major", "fresh", "search", "send", "yellow", "gun",  // 830
      "allow", "print", "dead", "spot", "desert", "suit", "current", "lift", "rose", "continue",  // 840
      "block", "chart", "hat", "sell", "success", "company", "subtract", "event", "particular", "deal",  // 850
      "swim", "term", "opposite", "wife", "shoe", "shoulder", "spread", "arrange", "camp", "invent",  // 860
      "cotton", "born", "determine", "quart", "nine", "truck", "noise", "level", "chance", "gather",  // 870
      "shop", "stretch", "throw", "shine", "property", "column", "molecule", "select", "wrong", "gray",  // 880
      "repeat", "require", "broad", "prepare", "salt", "nose", "plural", "anger", "claim", "continent",  // 890
      "oxygen", "sugar", "death", "pretty", "skill", "women", "season", "solution", "magnet", "silver",  // 900
      "thank", "branch", "match", "suffix", "especially", "fig", "afraid", "huge", "sister", "steel",  // 910
      "discuss", "forward", "similar", "guide", "experience", "score", "apple", "bought", "led", "pitch",  // 920
      "coat", "mass", "card", "band", "rope", "slip", "win", "dream", "evening", "condition",  // 930
      "feed", "tool", "total", "basic", "smell", "valley", "nor", "double", "seat", "arrive",  // 940
      "master", "track", "parent", "shore", "division", "sheet", "substance", "favor", "connect", "post",  // 950
      "spend", "chord", "fat", "glad", "original", "share", "station", "dad", "bread", "charge",  // 960
      "proper", "bar", "offer", "segment", "slave", "duck", "instant", "market", "degree", "populate",  // 970
      "chick", "dear", "enemy", "reply", "drink", "occur", "support", "speech", "nature", "range",  // 980
      "steam", "motion", "path", "liquid", "log", "meant", "quotient", "teeth", "shell", "neck",  // 990
      "bad", "corrupt", "destructive", "hateful", "heinous", "hideous", "malevolent", "malicious", "nefarious", "ugly",  // 1000
      "unpleasant", "vicious", "vile", "villainous", "wicked", "base", "foul", "low", "offensive", "poison",  // 1010
      "reprobate", "wrong", "angry", "atrocious", "baneful", "beastly", "calamitous", "damnable", "depraved", "disastrous",  // 1020
      "execrable", "flagitious", "harmful", "iniquitous", "injurious", "loathsome", "maleficent", "malignant", "no", "obscene",  // 1030
      "pernicious", "rancorous", "repugnant", "repulsive", "revolting", "spiteful", "stinking", "unpropitious", "wrathful", "Satan",  // 1040
      "Demon", "demons", "demon", "Orlavene", "January", "Feburary", "March", "April", "June", "July",  // 1050
      "August", "September", "October", "November", "December", "Thanksgiving", "Halloween", "Christmas", "jew", "nazi",  // 1060
      "Grumvald", "666", "Illuminati", "vape", "vaping", "smoke", "cat", "dog", "lizard", "reptile",  // 1070
      "red", "green", "blue", "orange", "yellow", "spirit", "ghosts", "ghost", "heaven", "hell",  // 1080
      "hello", "hi", "goodbye", "see", "ya", "yeah", "no", "I", "think", "sin",  // 1090
      "sins", "God", "alien", "aliens", "realm", "realms", "warlock", "witch", "native", "unite",  // 1100
      "sex", "spell", "black", "galaxy", "clouds", "trees", "cloud", "tree", "eyes", "eye",  // 1110
      "luck", "lucky", "Plonter", "election", "doll", "penis", "vagina", "fuck", "sex", "blue",  // 1120
      "red", "yellow", "black", "green", "white", "ultra", "violet", "coronavirus", "virus", "killing",  // 1130
      "axe", "bleeding", "witch", "witches", "bitch", "bitches", "fucker", "fuckers", "juicy", "juices",  // 1140
      "incubus", "sucubus", "devil", "demon", "spirit", "spirits", "vape", "vaping", "cigarette", "marijuana",  // 1150
      "drugs", "drug", "teenager", "teenagers", "kid", "kids", "illuminati", "666", "six", "peep",  // 1160
      "goblin", "hammer", "Lucifer", "star", "Jesus", "Christ", "God", "shit", "molecule", "science",  // 1170
      "Christian", "Hebrew", "satan", "Satanist", "behind", "you", "now", "go", "leave", "energy",  // 1180
      "spider", "dog", "cat", "puppy", "kitten", "baby", "newborn", "child", "feet", "toes",  // 1190
      "leg", "legs", "arm", "arms", "foot", "stomach", "belly", "hand", "hands", "finger",  // 1200
      "fingers", "hair", "head", "eye", "eyes", "brow", "hurt", "hurting", "horse", "cow",  // 1210
      "house", "brick", "steel", "iron", "intersection", "highway", "road", "building", "cut", "stab",  // 1220
      "murder", "murdered", "murderer", "kill", "killed", "shot", "bullet", "gun", "rifle", "woods",  // 1230
      "tree", "insect", "fire", "burn", "burning", "drown", "drowned", "suffer", "suffocate", "breathe",  // 1240
      "breath", "creature", "lurking", "moon", "sun", "eclipse", "sleep", "no", "yes", "Maybe",  // 1250
      "now", "go", "get", "pants", "socks", "pouch", "punch", "dimention", "dimentional", "God",  // 1260
      "Heaven", "Jesus", "Lord", "stars", "star", "starting", "friend", "enemy", "one", "two",  // 1270
      "three", "four", "five", "six", "seven", "eight", "nine", "ten", "eleven", "twelve",  // 1280
      "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "ninteen", "twenty", "thirty", "fourty", "fifty",  // 1290
      "sixty", "seventy", "eighty", "ninty", "hundred", "fuck", "shit", "bastard", "cunt", "TV",  // 1300
      "apple", "music", "sound", "scream", "incubus", "listen", "listening", "real", "pain", "sharp",  // 1310
      "name", "your", "you", "back", "behind", "clever", "anxious", "anxiety", "pills", "drugs",  // 1320
      "craft", "witch", "movie", "screen", "vaping", "dinosaur", "fish", "whale", "yummy", "thirst",  // 1330
      "thirsty", "water", "gate", "door", "knock", "three", "touch", "feel", "marijuana", "scratch",  // 1340
      "scratching", "forever", "past", "currently", "wish", "wishing", "hope", "none", "empty", "soul",  // 1350
      "spirit", "entity", "shadow", "people", "crowd", "group", "talk", "fever", "sick", "died",  // 1360
      "I", "can't", "won't", "lost", "war", "president", "Plonter", "ghost", "haunt", "haunting",  // 1370
      "cold", "shiver", "leave", "leaf", "warm", "not", "person", "space", "fly", "hover",  // 1380
      "peace", "love", "loving", "family", "tragic", "car", "bird", "churping", "bat", "last",  // 1390
      "north", "east", "west", "south", "united", "states", "snake", "pet", "eat", "eating",  // 1400
      "plate", "bang", "enter", "never", "see", "hear", "blister", "nail", "teeth", "jaw",  // 1410
      "beard", "palm", "sole", "slap", "forest", "wing", "handle", "memory", "memories", "tear",  // 1420
      "rabbit", "footstep", "footsteps", "drink", "alcohol", "cutting", "stabbed", "stabbing", "gun", "spear",  // 1430
      "fork", "spoon", "knock", "sound",  // 1440
  };
  // clang-format on
  return words;
}

}  // namespace keldrim
