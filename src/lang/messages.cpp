/*
 * Answers numbered message lookups from a built-in table or from the source made active last, and
 * fills placeholders. The table is searched by binary search, so it must stay sorted by number.
 * The active source sits in an atomic shared pointer that starts as the built-in one. MessageText
 * takes its own copy of that pointer for each lookup while SetActiveTextSource swaps it, so a
 * replaced source is released only when its last lookup ends. FormatText is separate: it fills a
 * looked-up text with arguments.
 */
#include "lang/messages.h"

#include <algorithm>
#include <atomic>
#include <iterator>

#include "base/text.h"

namespace {

// One table entry: its number and a text with static storage, handed out as a new string by each
// lookup.
struct TBuiltInMessage {
  TMessageNumber Number;
  const char16_t* Text;
};

// Sorted by number. 65168 is not a message of the updater.
constexpr TBuiltInMessage kBuiltIn[] = {
    {65120, u"Ajouté (origine) : "},
    {65121, u"Destination : "},
    {65122, u" Pb général -> "},
    {65123, u"Copie le fichier : "},
    {65124, u"Fichier copié !"},
    {65125, u"Ne peut copier :"},
    {65126, u"Erreur dans \"LoadFilesToReplace\" -> "},
    {65127, u"La taille (%d/%d) du fichier (%s) ne correspond pas à la taille attendue,une erreur de transfert FTP a du se produire, ce fichier ne sera pas mis à jour !"},
    {65128, u"Pas de fichier à effacer !"},
    {65129, u"Erreur fichier non trouvé ->"},
    {65130, u"Mise à Jour de KELVO (Updater v 30/12/17)"},
    {65131, u"Attention : le chemin de la version 64 bits de Kelvo n'a pas été trouvé, il faut la lancer au moins une fois Kelvo64 pour que le chemin soit inscrit dans le système !"},
    {65132, u"Fichiers copiés : "},
    {65133, u"Copie échouée -> "},
    {65134, u"Detecté fichier 64bits : "},
    {65135, u"Remis en : "},
    {65136, u"l'application : "},
    {65137, u" va demarrer..."},
    {65138, u"N'existe pas : "},
    {65139, u"Erreur : "},
    {65140, u"Ne peut renomer : "},
    {65141, u"Effacement de "},
    {65142, u" a échoué.."},
    {65143, u"Terminé ...."},
    {65144, u"Effacé..."},
    {65145, u"Renommé..."},
    {65146, u"Application \"%s\" terminée"},
    {65147, u"Echanges fichiers terminé"},
    {65148, u"Effacement fichiers terminé"},
    {65149, u"Redémarre -> \"%s\""},
    {65150, u"Début de section ->"},
    {65151, u"Fin de section ->"},
    {65152, u"Chemin de destination: ["},
    {65153, u"Chemin de source : ["},
    {65154, u"La mise à jour est en cours ..."},
    {65155, u"Effacé : "},
    {65156, u"N'existe pas [non fatal] : "},
    {65157, u"Attend que l'application KELVO se termine........."},
    {65158, u"En cours d'execution : "},
    {65159, u"N'est pas/plus en cours d'execution : "},
    {65160, u"Stoppé !"},
    {65161, u"Renomme : "},
    {65162, u" en "},
    {65163, u"Ne peut démarrer l'application : "},
    {65164, u"Ne peut démarrer l'application (Erreur de téléchargement): "},
    {65165, u"Ne peut démarrer l'application : "},
    {65166, u"l'application : "},
    {65167, u" va demarrer"},
    {65169, u"The operating system is out of memory or resources."},
    {65170, u"The specified file was not found."},
    {65171, u"The specified path was not found."},
    {65172, u"The .exe file is invalid (non-Microsoft Win32® .exe or error in .exe image)."},
    {65173, u"The operating system denied access to the specified file."},
    {65174, u"The file name association is incomplete or invalid."},
    {65175, u"The Dynamic Data Exchange (DDE) transaction could not be completed because other DDE transactions were being processed."},
    {65176, u"The DDE transaction failed."},
    {65177, u"The DDE transaction could not be completed because the request timed out."},
    {65178, u"The specified dynamic-link library (DLL) was not found."},
    {65179, u"There is no application associated with the given file name extension. This error will also be returned if you attempt to print a file that is not printable."},
    {65180, u"There was not enough memory to complete the operation."},
    {65181, u"A sharing violation occurred."},
    {65182, u"UNKNOW ERROR"},
    {65183, u"Chemin non trouvé dans la base de registres (%s) !"},
    {65184, u"Chemin refusé (hors du dossier cible) -> "},
    {65185, u"Restauré : "},
    {65186, u"La mise à jour n'a pas été installée, la version précédente est conservée : "},
    {65187, u"Ligne trop longue, ignorée : "},
    {65188, u"Base de registres illisible : %s (ligne %d)"},
    {65189, u"Une autre mise à jour est déjà en cours pour : "},
    {65190, u"Déjà à jour : "},
    {65191, u"Signature refusée (éditeur différent ou fichier modifié) : "},
};

class TBuiltInTexts : public TTextSource {
public:
  std::u16string Text(TMessageNumber number) const override {
    // lower_bound finds the first entry whose number is not below the one asked for. A gap in the
    // numbering lands on the next entry, whose number differs, so 65168 lands on 65169 and gets
    // the empty text.
    auto it = std::lower_bound(std::begin(kBuiltIn), std::end(kBuiltIn), number,
                               [](const TBuiltInMessage& m, TMessageNumber n) { return m.Number < n; });
    if (it == std::end(kBuiltIn) || it->Number != number)
      return {};
    return it->Text;
  }
};

std::shared_ptr<const TTextSource> BuiltInShared() {
  // A function-local static is created once, on the first call, even when several threads make
  // that call together. BuiltInTexts returns a reference to this same object, which lives until
  // the program ends.
  static const std::shared_ptr<const TTextSource> texts = std::make_shared<TBuiltInTexts>();
  return texts;
}

std::atomic<std::shared_ptr<const TTextSource>>& Active() {
  // Starts at the built-in source, so a lookup made before any language switch still finds the
  // built-in texts.
  static std::atomic<std::shared_ptr<const TTextSource>> active{BuiltInShared()};
  return active;
}

}  // namespace

const TTextSource& BuiltInTexts() { return *BuiltInShared(); }

std::u16string MessageText(TMessageNumber number) {
  // The shared pointer keeps a source alive while a lookup reads it, even when the
  // language switch replaces it at that moment.
  std::shared_ptr<const TTextSource> source = Active().load();
  // The pointer is never null here: SetActiveTextSource refuses null, and the start value is the
  // built-in source.
  return source->Text(number);
}

void SetActiveTextSource(std::shared_ptr<const TTextSource> source) {
  // A null source is ignored, so the built-in or earlier source stays active.
  if (source)
    Active().store(std::move(source));
}

std::u16string FormatText(std::u16string_view text, std::initializer_list<TFormatArg> args) {
  std::u16string out;
  // The 64 is only room for the inserted arguments; the string still grows past it when needed.
  out.reserve(text.size() + 64);
  auto next = args.begin();
  for (size_t i = 0; i < text.size(); ++i) {
    // A '%' is a directive only when 's' or 'd' follows it; a trailing '%', or one followed by any
    // other character, is copied as it stands.
    bool directive = text[i] == u'%' && i + 1 < text.size() && (text[i + 1] == u's' || text[i + 1] == u'd');
    // Once the arguments run out, later directives stay in the output as written, and surplus
    // arguments are never shown. Example: "(%d/%d) %s" with {10, 12, u"a.txt"} gives "(10/12)
    // a.txt", and with {10} alone it gives "(10/%d) %s".
    if (!directive || next == args.end()) {
      out += text[i];
      continue;
    }
    // A module that swapped a placeholder's kind still gets its argument shown.
    if (auto* number = std::get_if<long long>(&*next))
      out += IntToText(*number);
    else
      out += std::get<std::u16string>(*next);
    ++next;
    // Together with the loop's own increment, this moves past both the '%' and its letter.
    ++i;
  }
  return out;
}
